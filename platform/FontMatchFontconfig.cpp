/*
 * Asks fontconfig which installed family it would draw a requested family with: it builds a
 * pattern, applies the configured and default substitutions, and takes the best match's first
 * family name.
 */
#include "platform/FontMatch.h"

#include <fontconfig/fontconfig.h>

std::string InstalledFontFamily(const std::string& family)
{
    if (family.empty())
        return {};
    // The family as a pattern of its own, not parsed: a name may hold "-" or ":".
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Configured rules, then defaults, are applied before matching, as FcFontMatch expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string installed;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        installed = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return installed;
}
