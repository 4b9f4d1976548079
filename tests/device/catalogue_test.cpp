// The catalogue tables, their lookups and the claim rule, also end to end over simulated devices.

#include "device/catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "device/hid/hid_device.h"
#include "sim/demo_devices.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace zova {
namespace {

// Pins the table row by row because partner is an index into it: row 0 names row 2 and row 2 names
// row 0. Inserting or moving a row shifts these indices, so the partners have to be renumbered
// with it.
TEST(Catalogue, HidCatalogueRowsInOrder) {
  struct Row {
    uint16_t vid, pid, mi, col, type, role, page, usage, sw, partner;
  };
  const Row expected[] = {
      {0x320F, 0x5055, 1, 4, 1, 0x00, 0xFF1C, 0x92, 1, 2},
      {0x320F, 0x5055, 1, 3, 1, 0xFF, 0x000C, 0x01, 1, 3},
      {0x320F, 0x50EC, 1, 4, 9, 0x00, 0xFF1C, 0x92, 1, 0},
      {0x320F, 0x50EC, 1, 3, 9, 0xFF, 0x000C, 0x01, 1, 1},
      {0x320F, 0x50EF, 1, 4, 2, 0x00, 0xFF1C, 0x92, 1, 6},
      {0x320F, 0x50EF, 1, 3, 2, 0xFF, 0x000C, 0x01, 1, 7},
      {0x320F, 0x221D, 1, 4, 6, 0x00, 0xFF1C, 0x92, 1, 4},
      {0x320F, 0x221D, 1, 3, 6, 0xFF, 0x000C, 0x01, 1, 5},
      {0x320F, 0x1004, 1, 4, 3, 0x00, 0xFF1C, 0x92, 0, 0},
      {0x320F, 0x1004, 1, 3, 3, 0xFF, 0x000C, 0x01, 0, 0},
      {0x0C76, 0x1630, 3, 0, 7, 0x00, 0x000C, 0x01, 0, 0},
  };
  const auto& table = hid_catalogue();
  // Stops the test on a size mismatch, since the loop below indexes expected by the table's size.
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    const HidCatalogueRecord& r = table[i];
    const Row& e = expected[i];
    EXPECT_EQ(r.vendor_id, e.vid);
    EXPECT_EQ(r.product_id, e.pid);
    EXPECT_EQ(r.interface_number, e.mi);
    EXPECT_EQ(r.collection, e.col);
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.role, e.role);
    EXPECT_EQ(r.usage_page, e.page);
    EXPECT_EQ(r.usage, e.usage);
    EXPECT_EQ(r.switchable, e.sw);
    EXPECT_EQ(r.partner, e.partner);
    // A fresh table has no claims. Both fields matter, because a leftover path alone keeps a row
    // taken, as the claim test shows.
    EXPECT_EQ(r.present, 0);
    EXPECT_TRUE(r.device_path.empty());
    // Rows that cannot switch also hold partner 0, which would read as row 0; partner has a
    // meaning only where switchable is set.
    if (r.switchable) {
      // Partners name each other and describe the same interface on the other connection.
      const HidCatalogueRecord& p = table[r.partner];
      EXPECT_EQ(p.partner, i);
      EXPECT_EQ(p.role, r.role);
      EXPECT_EQ(p.collection, r.collection);
      // The types of two partners differ (1 and 9, 2 and 6), so it is their kinds that are
      // compared.
      EXPECT_EQ(kind_of_type(p.type), kind_of_type(r.type));
    }
  }
}

// The row number and model_index are different things: the mouse is row 0 with model 1, the
// keyboard row 1 with model 0. Code that uses one as the other picks the wrong device.
TEST(Catalogue, KindPageAndUpdateTables) {
  const auto& kinds = device_kind_table();
  const char* names[] = {"mouse", "keyboard", "MousePad", "HD"};
  const int models[] = {1, 0, 2, 3};
  const uint16_t pids[] = {0x50EF, 0x5055, 0x1004, 0x1630};
  const uint16_t types[] = {2, 1, 3, 7};
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_STREQ(kinds[i].kind_name, names[i]);
    EXPECT_EQ(kinds[i].model_index, models[i]);
    EXPECT_EQ(kinds[i].product_id, pids[i]);
    EXPECT_EQ(kinds[i].type, types[i]);
    EXPECT_EQ(kinds[i].role, 0);
    EXPECT_STREQ(kinds[i].tab_layout, "XML\\CustomControlXML\\DeviceOption.xml");
    EXPECT_STREQ(kinds[i].tab_header_control, "tab_header_device");
    EXPECT_STREQ(kinds[i].power_switch_control, "device_power_switch");
  }
  // The headset row is the one with a vendor other than 0x320F, so a lookup by product alone would
  // not be enough to describe it.
  EXPECT_EQ(kinds[3].vendor_id, 0x0C76);
  const auto& pages = device_page_table();
  EXPECT_EQ(pages[0].led_count, 15);
  EXPECT_EQ(pages[0].key_count, 11);
  EXPECT_EQ(pages[0].power_status, 1);
  EXPECT_EQ(pages[1].led_count, 170);
  EXPECT_EQ(pages[1].key_count, 170);
  EXPECT_EQ(pages[3].led_count, 13);
  EXPECT_STREQ(pages[3].page_layout, "XML\\DeviceXml\\ri6533device.xml");
  for (const auto& p : pages) {
    EXPECT_EQ(p.logo_led, -1);
    EXPECT_STREQ(p.light_list_name, "kavor_light");
  }
  const auto& updates = update_target_table();
  EXPECT_STREQ(updates[1].name, "ZA42 ZUZOZURE");
  EXPECT_STREQ(updates[2].model_code, "RB40T03C_1");
  EXPECT_EQ(updates[2].number, 2);
  EXPECT_STREQ(updates[3].version, "V0100");
  EXPECT_STREQ(updates[3].second_name, "AP");
}

// find_candidate judges the numbers found in a device path, before anything is opened. The two row
// lookups take vendor, product, type and role, and answer -1 when no row has all four.
TEST(Catalogue, Lookups) {
  struct Candidate {
    uint16_t vid, pid, col, mi;
    bool ours;
  };
  const Candidate candidates[] = {
      {0x320F, 0x5055, 4, 1, true},  {0x320F, 0x5055, 3, 1, true},
      {0x320F, 0x5055, 1, 1, false},  // keyboard keys collection
      {0x320F, 0x5055, 0, 0, false},  // interface 0
      {0x320F, 0x9999, 4, 1, false},  // unknown product
      {0x0C76, 0x1630, 0, 3, true},   // headset: no "&col"
      {0x0C76, 0x1630, 1, 3, false}, {0x320F, 0x1004, 4, 1, true},
  };
  for (const Candidate& c : candidates) {
    EXPECT_EQ(find_candidate(c.vid, c.pid, c.col, c.mi), c.ours)
        << std::hex << c.pid << " col " << c.col << " mi " << c.mi;
  }
  EXPECT_EQ(find_interface_row(0x320F, 0x5055, 1, 0), 0);
  EXPECT_EQ(find_interface_row(0x320F, 0x50EC, 9, 0xFF), 3);
  EXPECT_EQ(find_interface_row(0x0C76, 0x1630, 7, 0), 10);
  // Product 0x5055 and type 9 both occur in the table, but not in the same row, so the combination
  // must miss.
  EXPECT_EQ(find_interface_row(0x320F, 0x5055, 9, 0), -1);
  EXPECT_EQ(find_kind_row(0x320F, 0x50EF, 2, 0), 0);
  EXPECT_EQ(find_kind_row(0x320F, 0x5055, 1, 0), 1);
  EXPECT_EQ(find_kind_row(0x0C76, 0x1630, 7, 0), 3);
  EXPECT_EQ(find_kind_row(0x320F, 0x5055, 1, 0xFF), -1);  // secondary interfaces have none
  EXPECT_EQ(find_kind_row(0x320F, 0x50EC, 9, 0), -1);     // receivers reach their kind by type
  // The kind is a number of its own, not a row of the kind table: type 6 gives 2, while the mouse
  // is row 0 there. Type 4 is in no catalogue row and gives 0.
  EXPECT_EQ(kind_of_type(9), 1);
  EXPECT_EQ(kind_of_type(6), 2);
  EXPECT_EQ(kind_of_type(4), 0);
}

// Runs past the highest type in the catalogue, so a new type that lands among the receivers by
// accident shows up here.
TEST(Catalogue, OnlyTypesNineAndSixAreReachedThroughAReceiver) {
  for (uint16_t type = 0; type <= 16; ++type) {
    EXPECT_EQ(is_receiver_type(type), type == 9 || type == 6) << type;
  }
}

TEST(Catalogue, ClaimRuleTakesTheFirstFreeRowOnce) {
  // Claims are written into this copy, so the catalogue that other tests read keeps its free rows.
  std::vector<HidCatalogueRecord> table = hid_catalogue();
  const HidInterfaceIdentity keyboard{0x320F, 0x5055, 1, 4, 0xFF1C, 0x92};
  // Looking does not claim: the same row is still free for the call below.
  EXPECT_EQ(find_matching_row(table, keyboard), 0);
  EXPECT_EQ(claim_row(table, keyboard, "a"), 0);
  EXPECT_EQ(table[0].present, 1);
  EXPECT_EQ(table[0].device_path, "a");
  EXPECT_EQ(claim_row(table, keyboard, "b"), -1);  // a second identical keyboard
  // A usage that differs from the row's is not ours even with the right path fields.
  const HidInterfaceIdentity wrong_usage{0x320F, 0x5055, 1, 4, 0x000C, 0x01};
  EXPECT_EQ(claim_row(table, wrong_usage, "c"), -1);
  // Releasing has to clear the path as well as the present flag, or the next claim of this row
  // would be refused.
  release_row(table, 0);
  EXPECT_EQ(claim_row(table, keyboard, "b"), 0);
  EXPECT_EQ(table[0].device_path, "b");
  release_row(table, 99);  // out of range: ignored
  // A row that is not present but still holds a path stays taken.
  table[0].present = 0;
  EXPECT_EQ(claim_row(table, keyboard, "d"), -1);
}

// Discovery's matching over simulated devices: path fields, then the opened interface's identity.
std::map<std::string, int> match_everything(std::vector<HidCatalogueRecord>& table) {
  std::map<std::string, int> rows;
  CHidDevice list;
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
  // returns a map.
  EXPECT_TRUE(list.enumerate());
  while (const std::string* path = list.next_path()) {
    // The usage page and usage are not in the path. They stay 0 until the interface has been
    // opened, so claim_row may not be called before that.
    HidInterfaceIdentity id{CHidDevice::path_vendor_id(*path),
                            CHidDevice::path_product_id(*path),
                            CHidDevice::path_interface(*path),
                            CHidDevice::path_collection(*path),
                            0,
                            0};
    // Filtering on the path first means that keyboard, mouse and other foreign interfaces are
    // never opened.
    if (!find_candidate(id.vendor_id, id.product_id, id.collection, id.interface_number)) continue;
    CHidDevice probe;
    if (!probe.open(*path, true, false, true, false)) continue;
    // From here the opened interface's own answers replace what the path said.
    id.vendor_id = probe.attributes().vendor_id;
    id.product_id = probe.attributes().product_id;
    id.usage_page = probe.caps().usage_page;
    id.usage = probe.caps().usage;
    // A refused claim is stored as -1, which keeps it apart from a path that was filtered out and
    // has no entry at all.
    rows[*path] = claim_row(table, id, *path);
  }
  return rows;
}

TEST(Catalogue, SimulatedDevicesMatchTheirRows) {
  auto bus = std::make_shared<sim::SimBus>();
  set_hid_backends({bus});
  ASSERT_EQ(sim::plug_demo_devices(*bus), 6);
  // Same identity as the demo keyboard under a later name: it competes for rows 0 and 1 and has to
  // lose.
  ASSERT_TRUE(bus->plug("second-keyboard-if1", std::make_shared<sim::SimHidInterface>(
                                                   sim::control_interface_spec(0x5055))));
  ASSERT_TRUE(bus->plug("keyboard-receiver-if1", std::make_shared<sim::SimHidInterface>(
                                                     sim::control_interface_spec(0x50EC))));
  std::vector<HidCatalogueRecord> table = hid_catalogue();
  const auto rows = match_everything(table);
  // The backends are shared by the whole process. They are put back before the checks, because
  // rows.at throws when a path is absent.
  set_hid_backends({hidraw_backend()});

  EXPECT_EQ(rows.at("sim:keyboard-if1#vid_320f&pid_5055&mi_01&col04"), 0);
  EXPECT_EQ(rows.at("sim:keyboard-if1#vid_320f&pid_5055&mi_01&col03"), 1);
  EXPECT_EQ(rows.at("sim:keyboard-receiver-if1#vid_320f&pid_50ec&mi_01&col04"), 2);
  EXPECT_EQ(rows.at("sim:keyboard-receiver-if1#vid_320f&pid_50ec&mi_01&col03"), 3);
  EXPECT_EQ(rows.at("sim:mouse-receiver-if1#vid_320f&pid_221d&mi_01&col04"), 6);
  EXPECT_EQ(rows.at("sim:mouse-receiver-if1#vid_320f&pid_221d&mi_01&col03"), 7);
  EXPECT_EQ(rows.at("sim:mousepad-if1#vid_320f&pid_1004&mi_01&col04"), 8);
  EXPECT_EQ(rows.at("sim:mousepad-if1#vid_320f&pid_1004&mi_01&col03"), 9);
  EXPECT_EQ(rows.at("sim:headset-if3#vid_0c76&pid_1630&mi_03"), 10);
  // Enumeration is in name order, so the first keyboard claimed its rows first.
  EXPECT_EQ(rows.at("sim:second-keyboard-if1#vid_320f&pid_5055&mi_01&col04"), -1);
  EXPECT_EQ(rows.at("sim:second-keyboard-if1#vid_320f&pid_5055&mi_01&col03"), -1);
  // Interface 0 and collections 1 and 2 are never candidates.
  EXPECT_EQ(rows.count("sim:keyboard-if0#vid_320f&pid_5055&mi_00"), 0u);
  EXPECT_EQ(rows.count("sim:keyboard-if1#vid_320f&pid_5055&mi_01&col01"), 0u);
  // Two collections each for two keyboards, the keyboard receiver, the mouse receiver and the
  // mouse pad, plus one headset interface: 5 * 2 + 1 = 11. The two refused claims are among them.
  EXPECT_EQ(rows.size(), 11u);
  EXPECT_EQ(table[10].device_path, "sim:headset-if3#vid_0c76&pid_1630&mi_03");
}

}  // namespace
}  // namespace zova

namespace zova {
namespace {

// Every catalogue device must be reachable through the shipped udev rules.
TEST(UdevRules, CoverEveryCatalogueDevice) {
  // Without the variable the test looks in the working directory, so it then has to be started
  // from the source root.
  const char* dir = std::getenv("ZOVA_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/udev/70-at42-zova.rules");
  ASSERT_TRUE(in) << "udev/70-at42-zova.rules missing";
  std::vector<std::pair<std::string, std::string>> rules;  // vendor, product ("" = any)
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Returns the text between the quotes after key==, where the 3 skips the two equal signs and
    // the opening quote: ATTRS{idVendor}=="320f" gives 320f. A missing key gives an empty string,
    // which for the product means any.
    auto value = [&](const std::string& key) {
      const size_t at = line.find(key + "==\"");
      if (at == std::string::npos) return std::string();
      const size_t start = at + key.size() + 3;
      return line.substr(start, line.find('"', start) - start);
    };
    // Checked on every rule line: a rule that names other nodes or lacks the tag would otherwise
    // still count as covering its device.
    EXPECT_NE(line.find("KERNEL==\"hidraw*\""), std::string::npos) << line;
    EXPECT_NE(line.find("TAG+=\"uaccess\""), std::string::npos) << line;
    rules.emplace_back(value("ATTRS{idVendor}"), value("ATTRS{idProduct}"));
  }
  for (const HidCatalogueRecord& r : hid_catalogue()) {
    char vid[8], pid[8];
    // The comparison below is one of text, so the numbers are printed like the rules have them:
    // four digits, lower case, 0x0C76 as 0c76.
    std::snprintf(vid, sizeof vid, "%04x", r.vendor_id);
    std::snprintf(pid, sizeof pid, "%04x", r.product_id);
    bool covered = false;
    // One fitting rule is enough. A rule without a vendor never fits, as its empty text equals no
    // printed number.
    for (const auto& [v, p] : rules) covered |= v == vid && (p.empty() || p == pid);
    EXPECT_TRUE(covered) << vid << ":" << pid;
  }
}

}  // namespace
}  // namespace zova
