#pragma once
#include <memory>
#include <string>

// Plays WAV files in the background, one at a time. UI thread only.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts playing the WAV file at `path`, ending the sound before it;
    // returns at once. False, with `error` saying why, when the file cannot
    // be read as a WAV file or no audio device can be opened.
    [[nodiscard]] virtual bool Play(const std::string& path, std::string& error) = 0;
    // Ends the sound now; nothing happens when none plays.
    virtual void Stop() = 0;
    // True while a sound still has samples to play.
    virtual bool Playing() const = 0;
    // Lets go of a sound that has finished (its device stays open until
    // then); call now and then, say on a timer.
    virtual void Poll() = 0;
};

// Through SDL2's audio: the file is loaded whole, a device is opened in its
// own format for each sound, and closing the device stops it.
std::unique_ptr<ISoundPlayer> MakeSdlSoundPlayer();
