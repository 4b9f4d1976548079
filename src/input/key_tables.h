#pragma once
// The code tables of the key editor other than the keyboard key table (keyboard_keys.h): each
// row a name key and the key action it stands for. The row order is the order of the editor's
// list for that table, so a list row is a table row. Qt-free.

#include <cstdint>
#include <span>

#include "records/device_records.h"

namespace zova::input {

struct CodeRow {
  const char* name_key;
  std::uint8_t category;
  std::uint8_t param1;
  std::uint8_t param2;
};

std::span<const CodeRow> mouse_button_rows();       // 5 rows
std::span<const CodeRow> dpi_action_rows();         // 3 rows
std::span<const CodeRow> system_rows();             // 3 rows
std::span<const CodeRow> media_rows();              // 18 rows
std::span<const CodeRow> shortcut_rows();           // 11 rows: right Ctrl + a key
std::span<const CodeRow> shortcut_function_rows();  // 9 rows
std::span<const CodeRow> special_function_rows();   // 4 rows, used for labels only
std::span<const char* const> gun_names();           // gun numbers 0 to 3

// The row as a key action record whose key index is the row number; an empty record for a row
// outside the table.
KeyActionRecord code_row_action(std::span<const CodeRow> table, int row);
// The first row whose parameters 1 and 2 equal the record's; -1 when none.
int find_code_row(std::span<const CodeRow> table, const KeyActionRecord& record);

}  // namespace zova::input
