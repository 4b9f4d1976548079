/*
 * Stores the keys that can be assigned in two constant arrays, which callers see as one table of
 * rows 0 to 141. Rows below 113 come from kKeys and can be found by scan code; later rows come
 * from kPlainRows after 113 is subtracted. A captured key goes through find_keyboard_key to a row
 * number, and that number then yields the record or the name. A row's position is therefore its
 * identity, and both arrays must keep their order.
 */
#include "input/keyboard_keys.h"

#include <array>

namespace zova::input {
namespace {

// Values for the extended column. The flag separates keys that share a scan code: 0x1C is Enter
// with N and Num Enter with E.
constexpr bool E = true;
constexpr bool N = false;

// The columns are name, virtual-key code, scan code, extended flag, modifier bit and usage. The
// eight modifiers must stay first, since macro_event_name searches rows 0 to 7 by modifier bit and
// the rest by usage. The pair of scan code and extended flag is unique to a row, but the
// virtual-key code is not: several international keys share 0xFF. Num Enter has 0x0101, a value
// above one byte, which keeps it apart from Enter's 0x0D.
constexpr KeyboardKey kKeys[] = {
    // Modifiers: bit in the modifier byte, no usage.
    {"LCtrl", 0xA2, 0x1D, N, 0x01, 0},
    {"LShift", 0xA0, 0x2A, N, 0x02, 0},
    {"LAlt", 0xA4, 0x38, N, 0x04, 0},
    {"LWin", 0x5B, 0x5B, E, 0x08, 0},
    {"RCtrl", 0xA3, 0x1D, E, 0x10, 0},
    {"RShift", 0xA1, 0x36, E, 0x20, 0},
    {"RAlt", 0xA5, 0x38, E, 0x40, 0},
    {"RWin", 0x5C, 0x5C, E, 0x80, 0},
    // Letters.
    {"A", 0x41, 0x1E, N, 0, 0x04},
    {"B", 0x42, 0x30, N, 0, 0x05},
    {"C", 0x43, 0x2E, N, 0, 0x06},
    {"D", 0x44, 0x20, N, 0, 0x07},
    {"E", 0x45, 0x12, N, 0, 0x08},
    {"F", 0x46, 0x21, N, 0, 0x09},
    {"G", 0x47, 0x22, N, 0, 0x0A},
    {"H", 0x48, 0x23, N, 0, 0x0B},
    {"I", 0x49, 0x17, N, 0, 0x0C},
    {"J", 0x4A, 0x24, N, 0, 0x0D},
    {"K", 0x4B, 0x25, N, 0, 0x0E},
    {"L", 0x4C, 0x26, N, 0, 0x0F},
    {"M", 0x4D, 0x32, N, 0, 0x10},
    {"N", 0x4E, 0x31, N, 0, 0x11},
    {"O", 0x4F, 0x18, N, 0, 0x12},
    {"P", 0x50, 0x19, N, 0, 0x13},
    {"Q", 0x51, 0x10, N, 0, 0x14},
    {"R", 0x52, 0x13, N, 0, 0x15},
    {"S", 0x53, 0x1F, N, 0, 0x16},
    {"T", 0x54, 0x14, N, 0, 0x17},
    {"U", 0x55, 0x16, N, 0, 0x18},
    {"V", 0x56, 0x2F, N, 0, 0x19},
    {"W", 0x57, 0x11, N, 0, 0x1A},
    {"X", 0x58, 0x2D, N, 0, 0x1B},
    {"Y", 0x59, 0x15, N, 0, 0x1C},
    {"Z", 0x5A, 0x2C, N, 0, 0x1D},
    // Digits.
    {"1", 0x31, 0x02, N, 0, 0x1E},
    {"2", 0x32, 0x03, N, 0, 0x1F},
    {"3", 0x33, 0x04, N, 0, 0x20},
    {"4", 0x34, 0x05, N, 0, 0x21},
    {"5", 0x35, 0x06, N, 0, 0x22},
    {"6", 0x36, 0x07, N, 0, 0x23},
    {"7", 0x37, 0x08, N, 0, 0x24},
    {"8", 0x38, 0x09, N, 0, 0x25},
    {"9", 0x39, 0x0A, N, 0, 0x26},
    {"0", 0x30, 0x0B, N, 0, 0x27},
    {"Enter", 0x0D, 0x1C, N, 0, 0x28},
    {"Esc", 0x1B, 0x01, N, 0, 0x29},
    {"BackSpace", 0x08, 0x0E, N, 0, 0x2A},
    {"Tab", 0x09, 0x0F, N, 0, 0x2B},
    {"Space", 0x20, 0x39, N, 0, 0x2C},
    {"-", 0xBD, 0x0C, N, 0, 0x2D},
    {"=", 0xBB, 0x0D, N, 0, 0x2E},
    {"[", 0xDB, 0x1A, N, 0, 0x2F},
    {"]", 0xDD, 0x1B, N, 0, 0x30},
    {"xiegang", 0xDC, 0x2B, N, 0, 0x31},
    {";", 0xBA, 0x27, N, 0, 0x33},
    {"'", 0xDE, 0x28, N, 0, 0x34},
    {"`", 0xC0, 0x29, N, 0, 0x35},
    {"<", 0xBC, 0x33, N, 0, 0x36},
    {".", 0xBE, 0x34, N, 0, 0x37},
    {"/", 0xBF, 0x35, N, 0, 0x38},
    {"Caplk", 0x14, 0x3A, N, 0, 0x39},
    // Function keys.
    {"F1", 0x70, 0x3B, N, 0, 0x3A},
    {"F2", 0x71, 0x3C, N, 0, 0x3B},
    {"F3", 0x72, 0x3D, N, 0, 0x3C},
    {"F4", 0x73, 0x3E, N, 0, 0x3D},
    {"F5", 0x74, 0x3F, N, 0, 0x3E},
    {"F6", 0x75, 0x40, N, 0, 0x3F},
    {"F7", 0x76, 0x41, N, 0, 0x40},
    {"F8", 0x77, 0x42, N, 0, 0x41},
    {"F9", 0x78, 0x43, N, 0, 0x42},
    {"F10", 0x79, 0x44, N, 0, 0x43},
    {"F11", 0x7A, 0x57, N, 0, 0x44},
    {"F12", 0x7B, 0x58, N, 0, 0x45},
    {"Print Scr", 0x2C, 0x37, E, 0, 0x46},
    {"Scroll Lock", 0x91, 0x46, N, 0, 0x47},
    {"Pause", 0x13, 0x45, N, 0, 0x48},
    {"Insert", 0x2D, 0x52, E, 0, 0x49},
    {"Home", 0x24, 0x47, E, 0, 0x4A},
    {"Page Up", 0x21, 0x49, E, 0, 0x4B},
    {"Delete", 0x2E, 0x53, E, 0, 0x4C},
    {"End", 0x23, 0x4F, E, 0, 0x4D},
    {"Page Down", 0x22, 0x51, E, 0, 0x4E},
    {"Right", 0x27, 0x4D, E, 0, 0x4F},
    {"Left", 0x25, 0x4B, E, 0, 0x50},
    {"Down", 0x28, 0x50, E, 0, 0x51},
    {"Up", 0x26, 0x48, E, 0, 0x52},
    // Keypad.
    {"Num Lock", 0x90, 0x45, E, 0, 0x53},
    {"Num /", 0x6F, 0x35, E, 0, 0x54},
    {"Num *", 0x6A, 0x37, N, 0, 0x55},
    {"Num -", 0x6D, 0x4A, N, 0, 0x56},
    {"Num +", 0x6B, 0x4E, N, 0, 0x57},
    {"Num Enter", 0x0101, 0x1C, E, 0, 0x58},
    {"Num 1", 0x61, 0x4F, N, 0, 0x59},
    {"Num 2", 0x62, 0x50, N, 0, 0x5A},
    {"Num 3", 0x63, 0x51, N, 0, 0x5B},
    {"Num 4", 0x64, 0x4B, N, 0, 0x5C},
    {"Num 5", 0x65, 0x4C, N, 0, 0x5D},
    {"Num 6", 0x66, 0x4D, N, 0, 0x5E},
    {"Num 7", 0x67, 0x47, N, 0, 0x5F},
    {"Num 8", 0x68, 0x48, N, 0, 0x60},
    {"Num 9", 0x69, 0x49, N, 0, 0x61},
    {"Num 0", 0x60, 0x52, N, 0, 0x62},
    {"Decimal", 0x6E, 0x53, N, 0, 0x63},
    {"App", 0x5D, 0x5D, E, 0, 0x65},
    // International keys.
    {"K45", 0xE2, 0x56, N, 0, 0x64},
    {"K56", 0xC1, 0x73, N, 0, 0x87},
    {"K14", 0xFF, 0x7D, N, 0, 0x89},
    {"K107", 0xC2, 0x7E, N, 0, 0x85},
    {"K131", 0xEB, 0x7B, N, 0, 0x8B},
    {"K132", 0xFF, 0x79, N, 0, 0x8A},
    {"K133", 0xFF, 0x70, N, 0, 0x88},
    {"K150", 0xE9, 0x71, N, 0, 0x91},
    {"K151", 0xFF, 0x72, N, 0, 0x90},
};
// Fixes the boundary between the two arrays. One more key here would shift the number of every
// plain row, so the count cannot change unnoticed.
static_assert(std::size(kKeys) == 113);

// The rows without a scan code: full name key, virtual-key code (0x0103 to 0x0105 are the
// program's own codes for the system keys, 0 for keys no Windows key stands for) and action.
struct PlainRow {
  // Stored whole, since not all of these names carry the common prefix: wed_stop is one without
  // it.
  const char* name_key;
  std::uint16_t virtual_key;
  // Varies by row here, while one constant, kKeyCategory, serves all of kKeys.
  std::uint8_t category;
  std::uint8_t param1;
  std::uint8_t param2;
};

// A consumer-control usage: low byte in parameter 1, high byte in parameter 2.
constexpr PlainRow media(const char* name_key, std::uint16_t vk, std::uint16_t usage) {
  // Launch App2, usage 0x0192, becomes 0x92 and 0x01; Volume Up, 0x00E9, becomes 0xE9 and 0x00.
  return {name_key, vk, 0x30, static_cast<std::uint8_t>(usage & 0xFF),
          static_cast<std::uint8_t>(usage >> 8)};
}

// The first entry here is row 113 of the whole table. K42 is an ordinary keyboard usage, 0x32, but
// has no scan code, so find_keyboard_key never returns it. The M keys share category and parameter
// 1 and differ in parameter 2 alone.
constexpr PlainRow kPlainRows[] = {
    {"keyboard_key_K42", 0xBF, 0x20, 0x00, 0x32},
    media("keyboard_key_Launch App2", 0xB7, 0x0192),
    media("keyboard_key_Browaer Home", 0xAC, 0x0223),
    media("keyboard_key_Media Play Pause", 0xB3, 0x00CD),
    media("keyboard_key_Browser Search", 0xAA, 0x0221),
    media("keyboard_key_Launch Mail", 0xB4, 0x018A),
    media("keyboard_key_Volume Up", 0xAF, 0x00E9),
    media("keyboard_key_Volume Mute", 0xAD, 0x00E2),
    media("keyboard_key_Media Stop", 0xB2, 0x00B7),
    media("keyboard_key_Volume Down", 0xAE, 0x00EA),
    media("keyboard_key_Browser Favorites", 0xAB, 0x022A),
    media("keyboard_key_Browser ForWard", 0xA7, 0x0225),
    media("keyboard_key_Browser Back", 0xA6, 0x0224),
    media("keyboard_key_Media Prev Track", 0xB1, 0x00B6),
    media("keyboard_key_Media Next Track", 0xB0, 0x00B5),
    media("keyboard_key_Computer", 0xB6, 0x0194),
    media("keyboard_key_Browser Refresh", 0xA8, 0x0227),
    media("wed_stop", 0xA9, 0x0226),
    media("keyboard_key_Launch Media Select", 0xB5, 0x0183),
    {"keyboard_key_Power", 0x0103, 0x40, 0x01, 0},
    {"keyboard_key_Sleep", 0x0104, 0x40, 0x02, 0},
    {"keyboard_key_Wakeup", 0x0105, 0x40, 0x04, 0},
    {"keyboard_key_M1", 0, 0xD0, 0xA2, 1},
    {"keyboard_key_M2", 0, 0xD0, 0xA2, 2},
    {"keyboard_key_M3", 0, 0xD0, 0xA2, 3},
    {"keyboard_key_M4", 0, 0xD0, 0xA2, 4},
    {"keyboard_key_M5", 0, 0xD0, 0xA2, 5},
    {"keyboard_key_FN", 0, 0xA0, 0x01, 0},
    {"keyboard_key_GM", 0, 0xA0, 0x1B, 0},
};
// 113 and 29 rows make 142. The functions below check a row against kKeyboardKeyRows only, so this
// equality is what keeps their kPlainRows index within 0 to 28.
static_assert(std::size(kKeys) + std::size(kPlainRows) == kKeyboardKeyRows);

// The category of every key of rows 0 to 112.
constexpr std::uint8_t kKeyCategory = 0x20;

}  // namespace

std::span<const KeyboardKey> keyboard_keys() {
  return kKeys;
}

// Searches the 113 keys in order and returns nothing for an unknown pair. With scan code 0x1D the
// flag decides between row 0, LCtrl, and row 4, RCtrl.
std::optional<int> find_keyboard_key(std::uint32_t scan, bool extended) {
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (kKeys[i].scan == scan && kKeys[i].extended == extended) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string keyboard_key_name(const KeyboardKey& key) {
  return std::string(kKeyboardKeyPrefix) + key.name;
}

KeyActionRecord keyboard_key_action(int row) {
  KeyActionRecord record;
  // Row 141 is the last one accepted; a row outside the table gets the record just as it was
  // constructed.
  if (row < 0 || row >= kKeyboardKeyRows) return record;
  const auto index = static_cast<size_t>(row);
  if (index < std::size(kKeys)) {
    const KeyboardKey& key = kKeys[index];
    record.key_index = key.virtual_key;
    record.category = kKeyCategory;
    // One of the two parameters is zero for these keys: row 4, RCtrl, gives 0x10 and 0, while row
    // 8, A, gives 0 and 0x04.
    record.param1 = key.modifier;
    record.param2 = key.usage;
    return record;
  }
  // Row 132 becomes index 19, the Power row, and yields key index 0x0103, category 0x40 and
  // parameters 0x01 and 0.
  const PlainRow& plain = kPlainRows[index - std::size(kKeys)];
  record.key_index = plain.virtual_key;
  record.category = plain.category;
  record.param1 = plain.param1;
  record.param2 = plain.param2;
  return record;
}

std::string keyboard_key_name(int row) {
  if (row < 0 || row >= kKeyboardKeyRows) return {};
  const auto index = static_cast<size_t>(row);
  // Only kKeys names need the prefix added. A plain row's name is returned as stored, so row 130
  // gives wed_stop.
  if (index < std::size(kKeys)) return keyboard_key_name(kKeys[index]);
  return kPlainRows[index - std::size(kKeys)].name_key;
}

}  // namespace zova::input
