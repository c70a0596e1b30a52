/*
 * Implements the player on SDL audio: Play loads the file into a CSoundBuffer and opens a device
 * whose callback, Fill, copies from it on SDL's audio thread; the buffer's atomics are the only
 * fields the callback changes while a sound plays. Stop closes the device before freeing the
 * samples, and Poll calls Stop once Fill has marked the end.
 */
#include "platform/SoundPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// What the audio thread reads while a sound plays.
struct CSoundBuffer {
    Uint8* samples = nullptr;
    Uint32 length = 0;
    Uint8 silence = 0;
    // Written only by Fill; it never passes length, since each call advances it by at most what
    // remains.
    std::atomic<Uint32> position{0};
    std::atomic<bool> finished{false};
};

class CSdlSoundPlayer : public ISoundPlayer {
public:
    ~CSdlSoundPlayer() override
    {
        Stop();
        if (m_audioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Play(const std::string& path, std::string& error) override
    {
        Stop();
        // The audio subsystem is started on the first Play and kept until destruction.
        if (!m_audioStarted) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error = std::string("no sound device can be used: ") + SDL_GetError();
                return false;
            }
            m_audioStarted = true;
        }
        SDL_AudioSpec spec{};
        Uint8* samples = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(path.c_str(), &spec, &samples, &length)) {
            error = path + " is not a WAV file that can be played: " + SDL_GetError();
            return false;
        }
        // Heap-allocated so the address handed to the callback stays fixed while the device plays.
        m_buffer = std::make_unique<CSoundBuffer>();
        m_buffer->samples = samples;
        m_buffer->length = length;
        m_buffer->silence = spec.silence;
        spec.callback = &CSdlSoundPlayer::Fill;
        spec.userdata = m_buffer.get();
        // The device takes the file's own format: SDL converts if the hardware needs another.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
        if (m_device == 0) {
            error = std::string("no sound device can be opened: ") + SDL_GetError();
            SDL_FreeWAV(samples);
            m_buffer.reset();
            return false;
        }
        // Devices open paused; this starts playback.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Stop() override
    {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device); // waits for the audio thread to leave Fill
            m_device = 0;
        }
        if (m_buffer) {
            SDL_FreeWAV(m_buffer->samples);
            m_buffer.reset();
        }
    }

    // finished is set on the audio thread, hence the atomic read.
    bool Playing() const override { return m_buffer && !m_buffer->finished.load(); }

    void Poll() override
    {
        if (m_buffer && m_buffer->finished.load())
            Stop();
    }

private:
    static void SDLCALL Fill(void* userdata, Uint8* stream, int len)
    {
        auto* buffer = static_cast<CSoundBuffer*>(userdata);
        const Uint32 want = static_cast<Uint32>(len);
        const Uint32 at = buffer->position.load();
        // With length 1000, position 900 and len 256: take is 100, the other 156 bytes are
        // silence, and the sound is marked finished.
        const Uint32 take = std::min(want, buffer->length - at);
        std::memcpy(stream, buffer->samples + at, take);
        std::memset(stream + take, buffer->silence, want - take);
        buffer->position.store(at + take);
        if (take < want)
            buffer->finished.store(true);
    }

    std::unique_ptr<CSoundBuffer> m_buffer;
    SDL_AudioDeviceID m_device = 0;
    bool m_audioStarted = false;
};

} // namespace

std::unique_ptr<ISoundPlayer> MakeSdlSoundPlayer()
{
    return std::make_unique<CSdlSoundPlayer>();
}
