#pragma once

// The size of the desktop's work area in pixels, for the default window size.
class IScreenMetrics {
public:
    virtual ~IScreenMetrics() = default;
    virtual int FullScreenWidth() = 0;
    virtual int FullScreenHeight() = 0;
};

// For programs without a screen (the CLI, tests): a common desktop size.
class CFixedScreenMetrics : public IScreenMetrics {
public:
    CFixedScreenMetrics(int width = 1280, int height = 800) : m_width(width), m_height(height) {}
    int FullScreenWidth() override { return m_width; }
    int FullScreenHeight() override { return m_height; }

private:
    int m_width;
    int m_height;
};
