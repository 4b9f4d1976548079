#pragma once
// The mouse's bytes that do not depend on a connection: the DPI rules (slider step <-> the
// resolution shown and typed) and the 71-byte settings block of one on-device slot.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "device/command_report.h"
#include "records/device_records.h"
#include "store/records.h"
#include "store/shoot_store.h"

namespace zova::models {

inline constexpr std::size_t kMouseBlockSize = 71;
inline constexpr std::size_t kMouseBlockStride = 128;
inline constexpr int kMouseStageCount = 5;
using MouseBlock = std::array<std::uint8_t, kMouseBlockSize>;

// Byte positions of the settings block.
namespace mouse_block {
inline constexpr std::size_t kPolling = 11;
inline constexpr std::size_t kActiveStage = 12;
inline constexpr std::size_t kFirstStage = 14;  // stage i at 14 + 9i
inline constexpr std::size_t kStageSize = 9;
inline constexpr std::size_t kThird = 59;
inline constexpr std::size_t kWidth = 60;
inline constexpr std::size_t kHeight = 62;
inline constexpr std::size_t kCorrectMinSq = 64;
inline constexpr std::size_t kCorrectPixThresh = 65;
}  // namespace mouse_block

// The DPI parameters of the device information block.
struct DpiParams {
  int step = 0;    // resolution per slider step (byte 11)
  int steps = 0;   // slider maximum (byte 12)
  int base = 0;    // resolution of step 0 (bytes 14-15)
  int sensor = 0;  // sensor code (bytes 9-10)
};
inline constexpr int kWideStepSensor = 0x3325;
DpiParams dpi_params(const std::array<std::uint8_t, kDeviceInfoSize>& info);

// The resolution shown for slider step `step`.
int dpi_display(int step, const DpiParams& params);
// The slider step of a typed resolution (empty text counts as 0, a value below the base as the
// base). Nothing when the device has not told its step (0): the stage keeps its value.
std::optional<int> dpi_entry(std::string_view text, const DpiParams& params);

// What one settings block is built from.
struct MouseBlockInput {
  LightEffectRecord light;
  std::vector<int> mode_codes;
  std::uint8_t byte0 = 0;
  int polling = 0;
  int active_stage = 0;
  std::vector<DpiStage> stages;  // the first five go out, missing ones as zeros
  int third = 1;
  int width = 0;
  int height = 0;
  std::vector<CorrectionRecord> corrections;
};
MouseBlock build_mouse_block(const MouseBlockInput& input);

// The shooting block: the four guns' events in the macro block layout (four entries); nothing
// when it cannot be made.
std::optional<std::vector<std::uint8_t>> build_shoot_block(const CShootStore& store);

}  // namespace zova::models
