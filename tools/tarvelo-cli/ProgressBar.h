#pragma once

#include <cstdio>

// A one-line progress bar on a terminal. It stays hidden for work that ends
// within about two seconds, and draws nothing at all when disabled (output
// not a terminal).
class ProgressBar
{
public:
    ProgressBar (std::FILE* stream, bool enabled);

    void update (double fraction);
    void finish();

private:
    void draw (double fraction, double elapsedSeconds);

    std::FILE* stream;
    bool enabled;
    bool visible = false;
    double startMs;
    double lastDrawMs = 0.0;
};
