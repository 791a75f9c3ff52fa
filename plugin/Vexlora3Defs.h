#pragma once
// Indices, command codes and constants shared by the meter plug-in and its editor.
#include "RelaxedAtomic.h"
#include "Vexlora3Identity.h"

// The 29 parameters, in the order the host controls, the state and the preset files use.
enum EMeterParam {
  PARAM_GUI_SCALE = 0,
  PARAM_GUI_LAYOUT = 1,
  PARAM_METER_TYPE = 2,
  PARAM_SYNC = 3,
  PARAM_WRITE_AUTOMATION = 4,
  PARAM_RMS_CHANNEL_CONFIG = 5,
  PARAM_RMS_GAIN = 6,
  PARAM_RMS_REF_LEVEL = 7,
  PARAM_RMS_METER_MODE = 8,
  PARAM_RMS_WINDOW = 9,
  PARAM_RMS_OFFSET = 10,
  PARAM_RMS_WEIGHTING = 11,
  PARAM_OUT_RMS_IL = 12,
  PARAM_OUT_RMS_ML = 13,
  PARAM_OUT_RMS_ML_MAX = 14,
  PARAM_OUT_RMS_PEAK_MAX = 15,
  PARAM_OUT_RMS_TP_MAX = 16,
  PARAM_OUT_RMS_CREST = 17,
  PARAM_EBU_CHANNEL_CONFIG = 18,
  PARAM_EBU_GAIN = 19,
  PARAM_EBU_REF_LEVEL = 20,
  PARAM_EBU_OFFSET = 21,
  PARAM_OUT_EBU_IL = 22,
  PARAM_OUT_EBU_ML = 23,
  PARAM_OUT_EBU_ML_MAX = 24,
  PARAM_OUT_EBU_SL = 25,
  PARAM_OUT_EBU_SL_MAX = 26,
  PARAM_OUT_EBU_TP_MAX = 27,
  PARAM_OUT_EBU_LRA = 28,
  PARAM_COUNT = 29,
};

// Codes the editor's click areas, grip and preset menu send through OnParamChange; 29 is unused.
enum EGUICommand {
  CMD_RESET_METERS = 30,
  CMD_MATCH_RMS_IL = 31,
  CMD_MATCH_RMS_ML_MAX = 32,
  CMD_MATCH_RMS_PEAK_MAX = 33,
  CMD_MATCH_RMS_TP_MAX = 34,
  CMD_MATCH_EBU_IL = 35,
  CMD_MATCH_EBU_SL_MAX = 36,
  CMD_MATCH_EBU_ML_MAX = 37,
  CMD_MATCH_EBU_TP_MAX = 38,
  CMD_SCALE_RESET = 39,
  CMD_RESIZE_DRAG = 40,
  CMD_RESCAN_PRESETS = 41,
  CMD_SAVE_DEFAULT_PRESET = 42,
};
// Both arrive through OnParamChange: a parameter added at the end must not take a command's code.
// The last parameter's index is PARAM_COUNT - 1, so the first command may equal PARAM_COUNT.
static_assert(static_cast<int>(PARAM_COUNT) <= static_cast<int>(CMD_RESET_METERS),
              "the last parameter index must lie below the editor's first command code");

// "Type": which meter is fed and shown.
enum EMeterType {
  METER_TYPE_RMS = 0,
  METER_TYPE_EBU = 1,
};

// Unscaled editor size.
const double GUI_BASE_WIDTH = 616.0;
const double GUI_BASE_HEIGHT = 352.0;
const double GUI_SCALE_MIN = 1.0;
const double GUI_SCALE_MAX = 3.0;

// The editor's frame rate.
const int GUI_FPS = 30;
