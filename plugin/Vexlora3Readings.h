#pragma once
// The readouts of the meters as the editor shows them, made in one place: the OUT-parameter
// automation sends their values, the calibration commands match a gain to them, the editor's
// refresh and the runner show them.
#include <atomic>
#include <cstddef>

class Vexlora3;

// One readout, named by the OUT parameter it is sent as.
struct ShownReading {
  // The OUT parameter: 12 to 17 (RMS meter), 22 to 28 (EBU meter); -1 for no readout.
  int param = -1;
  // The reading in its unit (dB, dBFS, dBTP, LUFS or LU) with the meter's offsets, rounded to
  // a tenth: what the meter keeps as shown and what a gain is matched to.
  double level = 0.0;
  // As shown and sent: the level minus the reference level where the readout is relative
  // (the EBU true peak as measured, not rounded).
  double value = 0.0;
  // False while the meter has no full window or stored block for it: shown as "---".
  bool hasData = true;
  // The level before offsets lies above silence (above the absolute gate for the integrated
  // loudness): a gain can be matched to it.
  bool hasSignal = false;
  // False at or below the readout's floor: shown as floorText ("-inf", "0.0" for the crest).
  bool aboveFloor = false;
  const char* floorText = "-inf";
  // The unit caption shown with it.
  const char* unit = "";
  // Where the meter keeps the level as last shown; null: nowhere.
  std::atomic<double>* shownIn = nullptr;
};

// The readouts of one meter type, in the order of their OUT parameters.
struct ShownReadings {
  int count = 0;
  ShownReading items[7];
};

// The readout of OUT parameter param from the plug-in's meters and settings; one with param -1
// for another index. Reading the crest factor refreshes the RMS meter's own copies of its
// integrated and peak levels.
ShownReading ReadShown(Vexlora3& plug, int param);

// The readouts of the active meter type ("Type"); none for a type without meter.
ShownReadings ReadActiveShown(Vexlora3& plug);

// Keeps each readout's level in its meter as last shown.
void KeepShown(const ShownReading& reading);
void KeepShown(const ShownReadings& readings);

// The text as shown: "---" without data, the floor text at or below the floor, else "%.1lf" of
// the value.
void FormatShown(const ShownReading& reading, char* text, size_t size);
