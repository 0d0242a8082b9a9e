#pragma once

// Lengths in beats (quarter notes) of the 19 tempo-sync choices "Free", "2/1", "1/1", "1/2",
// "1/4", "1/8", "1/16", "1/32", "1/64", "1/2.", "1/4.", "1/8.", "1/16.", "1/32.", "1/1T", "1/2T",
// "1/4T", "1/8T", "1/16T". 0 means not synced ("Free", or "Auto" for the delay's right channel
// and repeat); any index outside the list is not synced either.
inline double noteValueBeats (int index) noexcept
{
    static constexpr double beats[19] = { 0.0,    8.0,       4.0,       2.0,       1.0,       0.5,        0.25,
                                          0.125,  0.0625,    3.0,       1.5,       0.75,      0.375,      0.1875,
                                          8.0 / 3.0, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
    return index >= 0 && index < 19 ? beats[index] : 0.0;
}
