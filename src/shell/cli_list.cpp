// zova --list [--all]: every HID interface the catalogue recognises, how it matched, and for
// each one that cannot be opened, why. With --demo the simulated devices are listed instead.

#include <cstdio>
#include <string>
#include <vector>

#include "device/catalogue.h"
#include "device/hid/hid_device.h"
#include "device/interface_probe.h"
#include "shell/cli.h"
#include "sim/demo_devices.h"
#include "sim/firmware_interface.h"

namespace zova {

namespace {

// The switch has no default label, so a compiler that checks enum switches can report a newly
// added error value. A value without a text of its own ends at the last return.
const char* open_error_text(HidOpenError error) {
  switch (error) {
    case HidOpenError::permission_denied:
      return "permission denied: install the udev rules, see README";
    case HidOpenError::busy:
      return "busy: another program has it open exclusively";
    case HidOpenError::not_found:
      return "gone: the interface disappeared while we looked";
    case HidOpenError::bad_descriptor:
      return "its report descriptor could not be parsed";
    case HidOpenError::io_error:
      return "input/output error";
    case HidOpenError::none:
      break;
  }
  return "unknown error";
}

// Every role other than kRolePrimary is shown as secondary.
const char* role_text(uint16_t role) {
  return role == kRolePrimary ? "primary (device page, commands)" : "secondary (notifications)";
}

// The row is used as an index without a check, so callers must rule out negative results first.
// The text in `how` follows the number directly and therefore brings its own leading space.
void print_row(const char* how, int row) {
  const HidCatalogueRecord& r = hid_catalogue()[static_cast<size_t>(row)];
  std::printf("  catalogue row %d%s: %s (type %u), role 0x%02x %s\n", row, how,
              device_type_description(r.type), r.type, r.role, role_text(r.role));
}

}  // namespace

// Takes each path through a probe, the candidate filter, a match by identity and a claim on the
// row. Only a claimed row counts as recognised, while the total counts every path, even those not
// printed. Finding nothing still returns 0; a bad argument gives 2 and a failed enumeration 1.
int run_list(const CliArgs& args) {
  bool all = false;
  for (const std::string& arg : args.rest) {
    if (arg == "--all") {
      all = true;
    } else {
      std::fprintf(stderr, "usage: zova [--demo] --list [--all]\n");
      return 2;
    }
  }
  // The simulated bus has to be in place before enumerate() runs below.
  std::shared_ptr<sim::SimBus> demo;
  if (args.demo) demo = sim::install_demo_firmware_bus();

  CHidDevice list;
  if (!list.enumerate()) {
    std::fprintf(stderr, "zova: the HID interfaces could not be listed\n");
    return 1;
  }
  // A copy for this run, so whatever claim_row() does to the table cannot reach the catalogue that
  // print_row() reads. Row numbers are the same in both.
  std::vector<HidCatalogueRecord> table = hid_catalogue();
  size_t total = 0;
  size_t recognised = 0;
  while (const std::string* path = list.next_path()) {
    ++total;
    const InterfaceProbe probe = probe_interface(*path, all);
    const bool candidate = probe.candidate;
    if (!candidate && !all) continue;
    // What the path alone tells. Usage page and usage are 0 here because they are known only once
    // the interface has been opened.
    const HidInterfaceIdentity path_id{CHidDevice::path_vendor_id(*path),
                                       CHidDevice::path_product_id(*path),
                                       CHidDevice::path_interface(*path),
                                       CHidDevice::path_collection(*path),
                                       0,
                                       0};
    const HidInterfaceIdentity& id = probe.opened ? probe.identity : path_id;
    std::printf("%s\n", path->c_str());
    std::printf("  vendor %04x, product %04x, interface %u, collection %u", path_id.vendor_id,
                path_id.product_id, path_id.interface_number, path_id.collection);
    if (probe.opened) {
      std::printf(", usage page %04x, usage %04x\n", id.usage_page, id.usage);
    } else {
      std::printf("\n");
    }
    if (!candidate) {
      std::printf("  not in the catalogue\n");
      continue;
    }
    if (!probe.opened) {
      // What the path alone says, then why it could not be looked at.
      for (size_t i = 0; i < table.size(); ++i) {
        const HidCatalogueRecord& r = table[i];
        // The usages are left out of this comparison, since an unopened interface has none to
        // offer. Several rows may agree on these four values; the first one is printed.
        if (r.vendor_id == id.vendor_id && r.product_id == id.product_id &&
            r.collection == id.collection && r.interface_number == id.interface_number) {
          print_row(" by its path", static_cast<int>(i));
          break;
        }
      }
      std::printf("  cannot open: %s\n", open_error_text(probe.error));
      continue;
    }
    // Two separate questions: whether the identity fits any row, and then whether a row is still
    // free for this path. A second device of the same kind passes the first and fails the second.
    const int match = find_matching_row(table, id);
    if (match < 0) {
      std::printf("  its usage matches no catalogue row: not ours\n");
      continue;
    }
    const int claimed = claim_row(table, id, *path);
    if (claimed < 0) {
      print_row("", match);
      std::printf("  ignored: a device of the same kind already holds this row\n");
      continue;
    }
    ++recognised;
    print_row("", claimed);
  }
  std::printf("%zu of %zu HID interfaces recognised%s\n", recognised, total,
              args.demo ? " (simulated devices)" : "");
  if (total == 0 && !args.demo) {
    std::printf("no HID interfaces found: is the hidraw driver loaded (/sys/class/hidraw)?\n");
  }
  return 0;
}

}  // namespace zova
