// thumbnail: the JPEG thumbnail that inserting a picture makes, without a store.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/CliContext.h"
#include "notes/JpegThumbnail.h"
#include "store/Settings.h"

namespace {

// The default of the thumbnail_width setting, taken from the settings table.
int DefaultThumbnailWidth()
{
    // A default-constructed settings object yields the setting's default without reading any
    // store.
    return CSettings().ThumbnailWidth();
}

struct ThumbnailOptions {
    std::string source;
    std::string target;
    // The default is computed when the options are created, and shown in help because main asks
    // CLI11 to capture defaults.
    int width = DefaultThumbnailWidth();
};

int RunThumbnail(const ThumbnailOptions& options)
{
    ThumbnailSize written;
    std::string error;
    if (!MakeJpegThumbnail(options.source, options.target, options.width, written, error))
        return CliFail(ExitFailed, "no thumbnail was made: " + error);
    std::cout << written.width << 'x' << written.height << '\n';
    return ExitOk;
}

} // namespace

void RegisterThumbnailCommands(CLI::App& app, CliContext& ctx)
{
    auto options = std::make_shared<ThumbnailOptions>();
    CLI::App* thumbnail =
        app.add_subcommand("thumbnail", "Write a JPEG thumbnail of a JPEG picture, as inserting it does; prints WxH");
    thumbnail->add_option("IN", options->source, "The JPEG picture")->required();
    thumbnail->add_option("OUT", options->target, "The thumbnail to write (replaced whole)")->required();
    // Widths outside 1 to kThumbnailMaxSide are refused by the parser before any file is opened.
    thumbnail->add_option("--width", options->width, "Largest width in pixels (the height is at most 4 times it); the picture's proportions are kept and it is never enlarged")
        ->type_name("W")
        ->check(CLI::Range(1, kThumbnailMaxSide));
    // Only the options are captured: this command never loads a store.
    thumbnail->callback([&ctx, options] { ctx.run = [options] { return RunThumbnail(*options); }; });
}
