/*
 * Turns DPI values between slider steps and resolutions, and lays out the byte blocks sent to the
 * mouse. dpi_params decodes the device information once, and dpi_display and dpi_entry work from
 * its result. build_mouse_block and build_shoot_block depend on their input alone and touch no
 * device, so the caller does the sending.
 */
#include "models/mouse/mouse_block.h"

#include <charconv>
#include <span>

#include "device/catalogue.h"
#include "lighting/settings_block.h"
#include "models/shared/macro_block.h"

namespace zova::models {
namespace {

// Above this step (and this typed resolution) the wide-step sensor counts 200 per step.
constexpr int kWideFromStep = 48;
constexpr int kWideFromResolution = 5000;
constexpr int kWideStep = 200;

// Low byte first: 1920 (0x0780) is stored as 0x80, 0x07. Bits above the sixteenth are dropped.
void put16(MouseBlock& block, std::size_t at, int value) {
  block[at] = static_cast<std::uint8_t>(value & 0xFF);
  block[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Reads the leading number and ignores what follows it, so "800x" gives 800. Text without a
// leading number, or a number too large for long long, gives 0.
long long parse_decimal(std::string_view text) {
  if (text.empty()) return 0;
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr == text.data()) return 0;
  return value;
}

}  // namespace

DpiParams dpi_params(const std::array<std::uint8_t, kDeviceInfoSize>& info) {
  return {info[11], info[12], info[14] | info[15] << 8, info[9] | info[10] << 8};
}

// With step 100 and base 200, step 50 shows 5200 on an ordinary sensor, but 48 * 100 + 2 * 200 +
// 200 = 5400 on the wide-step one.
int dpi_display(int step, const DpiParams& p) {
  if (p.sensor == kWideStepSensor && step > kWideFromStep)
    return kWideFromStep * p.step + (step - kWideFromStep) * kWideStep + p.base;
  return step * p.step + p.base;
}

std::optional<int> dpi_entry(std::string_view text, const DpiParams& p) {
  // Also keeps the division at the end from dividing by zero.
  if (p.step == 0) return std::nullopt;
  long long n = parse_decimal(text);
  if (n < p.base) n = p.base;
  if (p.sensor == kWideStepSensor && n > kWideFromResolution)
    return static_cast<int>((n - p.base - kWideFromResolution) / kWideStep + kWideFromStep);
  // Rounds down to a whole step: 1234 with base 200 and step 100 gives step 10.
  return static_cast<int>((n - p.base) / p.step);
}

MouseBlock build_mouse_block(const MouseBlockInput& in) {
  MouseBlock block{};
  lighting::write_light_bytes(kDeviceMouse, in.light, in.mode_codes, in.byte0,
                              std::span<std::uint8_t>(block));
  // Bytes 0 and 4 are set after the light bytes, so these values stand whatever write_light_bytes
  // put there.
  block[0] = in.byte0;
  block[4] = in.light[light_record::kDirection];
  block[mouse_block::kPolling] = static_cast<std::uint8_t>(in.polling);
  block[mouse_block::kActiveStage] = static_cast<std::uint8_t>(in.active_stage);
  // Five stages of 9 bytes fill 14 to 58, right up to kThird at 59, so a longer stage record would
  // run into the next field.
  for (std::size_t i = 0; i < kMouseStageCount && i < in.stages.size(); ++i) {
    const auto bytes = in.stages[i].bytes();
    std::copy(bytes.begin(), bytes.end(),
              block.begin() + static_cast<std::ptrdiff_t>(mouse_block::kFirstStage +
                                                          mouse_block::kStageSize * i));
  }
  block[mouse_block::kThird] = static_cast<std::uint8_t>(in.third);
  put16(block, mouse_block::kWidth, in.width);
  put16(block, mouse_block::kHeight, in.height);
  // The first correction with a nonzero select supplies both bytes; without one they are left as
  // they were.
  for (const CorrectionRecord& c : in.corrections) {
    if (c.select == 0) continue;
    block[mouse_block::kCorrectMinSq] = c.min_sq;
    block[mouse_block::kCorrectPixThresh] = c.pix_thresh;
    break;
  }
  return block;
}

std::optional<std::vector<std::uint8_t>> build_shoot_block(const CShootStore& store) {
  std::vector<MacroEventList> guns;
  // One list is added per gun in index order, so a list's place in the block is its gun number.
  for (int gun = 0; gun < kGunCount; ++gun) guns.push_back(store.Events(gun));
  return build_macro_block(guns);
}

}  // namespace zova::models
