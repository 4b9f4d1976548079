// libFuzzer target: every stored document read from arbitrary bytes. Each run writes the input
// as every file of a device folder (profile, default profile, light list, light effect, profile
// list, macro index, macro events, shooting patterns) and runs the loaders and the operations
// that read and rewrite them. Success is: no crash, no sanitizer report, no exception.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/debug_sink.h"
#include "store/json_file.h"
#include "store/macro_store.h"
#include "store/profile_data.h"
#include "store/profile_list.h"
#include "store/shoot_store.h"

namespace fs = std::filesystem;
using namespace zova;

namespace {

// The folder of the runs, removed when the fuzzer exits (kept alive past static destruction).
const fs::path& work_root() {
  static const fs::path* root = [] {
    std::error_code ec;
    fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "zova-fuzz-store-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    auto* path = new fs::path(made ? fs::path(made) : base / "zova-fuzz-store");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(work_root(), ignored);
    });
    return path;
  }();
  return *root;
}

void write_raw(const fs::path& path, std::string_view bytes) {
  zova::write_file_atomic(path, bytes);
}

void exercise_profile(CBasicProfiledata& p, const fs::path& dir) {
  p.SetDefaultPath(dir / "default.Json");
  p.SetLightListPath(dir / "kavor_light.config");
  p.SetProfilePath(dir / "profile.Json");
  p.LoadProfile(dir / "profile.Json");
  p.LoadLightList(dir / "kavor_light.config");
  LightEffectRecord light = p.GetLightInfo();
  p.GetAudioLightInfo();
  p.GetLedRecords();
  p.GetEffectSteps();
  p.LightListNames();
  auto slots = p.GetKeyList();
  p.SetLightInfo(light);
  p.SetKeyList(slots);
  p.SaveProfile();
  p.LoadSecondary(dir / "profile.Json");
  p.SetSecondaryKeyList(p.GetSecondaryKeyList());
  p.SaveSecondaryTo(dir / "profile.Json");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fs::path dir = work_root() / "dev";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);

  store::parse_json(bytes);
  for (const char* name : {"profile.Json", "default.Json", "kavor_light.config", "ProfileList.ini",
                           "macro.config", "ShootData_0.Shoot", "ShootData_1.Shoot"}) {
    write_raw(dir / name, bytes);
  }
  // Light effect files and macro files are named by identifiers from the documents; give the
  // common ones content too.
  for (const char* name : {"a.light", "a.mac", ".light", "0.light"}) write_raw(dir / name, bytes);

  {
    CKeyboardProfiledata keyboard;
    exercise_profile(keyboard, dir);
    keyboard.SetKeyboardSettings(keyboard.GetKeyboardSettings());
    int group = keyboard.GetCustomGroup();
    keyboard.SetCustomColours(keyboard.GetCustomColours(group, 170), group);
    keyboard.SaveProfile();
  }
  write_raw(dir / "profile.Json", bytes);
  {
    CMouseProfiledata mouse;
    exercise_profile(mouse, dir);
    mouse.SetDpiStages(mouse.GetDpiStages());
    mouse.SetActiveStage(mouse.GetActiveStage());
    mouse.SetMouseSettings(mouse.GetMouseSettings());
    mouse.GetCorrections();
  }
  write_raw(dir / "profile.Json", bytes);
  {
    CRi6533Profiledata headset;
    exercise_profile(headset, dir);
    HeadsetSettings s = headset.GetHeadsetSettings();
    headset.SetHeadsetSettings(s);
    for (int type : {0, 5, 13, 14, s.values[2]})
      headset.SetPresetGains(type, headset.GetPresetGains(type));
    headset.SetUserPresetNames(headset.GetUserPresetNames());
    headset.SetUserPresetGains(s.values[3], headset.GetUserPresetGains(s.values[3]));
    headset.SaveProfile();
  }

  {
    CProfileList list(dir, 7, dir / "default.Json");
    list.Load();
    list.Names();
    list.Export(dir / "export.json");
    list.Import(dir / "profile.Json");
    list.Add();
    list.Copy();
    list.Rename("renamed");
    list.Reset();
    list.Delete();
  }

  {
    CMacroStore macros(dir);
    macros.Load();
    for (int i = 0; i < macros.Count(); ++i) {
      for (const MacroEvent& e : macros.ReadEvents(i)) macro_event_device_bytes(e);
    }
    macros.Import(dir / "a.mac");
    macros.Rename("x");
    macros.Select(0);
    CKeyboardProfiledata scratch;
    scratch.SetDefaultPath(dir / "default.Json");
    std::vector<KeySlot> slots = scratch.GetKeyList();
    delete_macro_with_renumbering(macros, {dir / "profile.Json"}, scratch, slots);
  }

  {
    CShootStore shoot(dir, dir);
    for (int g = 0; g < kGunCount; ++g) {
      for (int b = 0; b < kShotsPerGun; ++b) shoot.ReadShot(g, b);
      shoot.DeviceEvents(g);
    }
    if (auto v = shoot.ReadShot(0, 29)) shoot.WriteShot(0, 29, *v);
    shoot.EnsureFiles();
  }
  // Broken documents write debug lines: the ring must not grow from run to run.
  zova::clear_debug_lines();
  return 0;
}
