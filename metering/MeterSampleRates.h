#pragma once

// The sample rates the meters are designed for: their filter designs, oversampling and window
// lengths hold from 8 kHz to 384 kHz, where the longest RMS window spans 3.84 million samples.
const double METER_MIN_SAMPLE_RATE = 8000.0;
const double METER_MAX_SAMPLE_RATE = 384000.0;

// False for NaN as well.
inline bool IsMeterSampleRate(double rate) { return rate >= METER_MIN_SAMPLE_RATE && rate <= METER_MAX_SAMPLE_RATE; }
