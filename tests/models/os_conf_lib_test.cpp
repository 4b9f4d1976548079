// The audio chip's configuration layer on its own: endpoints, reads and writes through value
// buffers, the two levels as fractions, persistence across starts, the callback and the sink.

#include "models/headset/os_conf_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "models/headset/pulse_headset_audio.h"

namespace zova::models {
namespace {

// Gives each test its own directory, so a state file saved by one test is never loaded by the
// next.
class OsConfLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test programs running side by side, and the counter separates tests
    // within one: in process 4711 the third fixture gets "zova-conf-4711-2".
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("zova-conf-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Initialisation has to come before the device list, which is refused otherwise. Each call opens
  // the same state.json, so a second call within one test acts as a restart of the program.
  std::unique_ptr<OsConfLib> started() {
    auto lib = std::make_unique<OsConfLib>(headset_chip(), dir_ / "state.json");
    EXPECT_EQ(lib->ConfLibInit(), kConfOk);
    EXPECT_EQ(lib->CreateDeviceList(), kConfOk);
    return lib;
  }
  static ConfDeviceRecord endpoint(OsConfLib& lib, int flow) {
    ConfDeviceRecord r;
    EXPECT_EQ(lib.GetDeviceById(flow, 0, &r), kConfOk);
    return r;
  }
  // A refused read comes back as "-", so tables of expected values can hold refusals and values in
  // the same string column. The final 0 passed to PropertyControl selects reading.
  static std::string read(OsConfLib& lib, const ConfDeviceRecord& d, std::u16string_view name) {
    ConfBuffer a = conf_int_buffer(0x7777);  // a read replaces whatever the buffer held
    if (lib.PropertyControl(d, name, &a, nullptr, 0) != kConfOk) return "-";
    return conf_buffer_text(a);
  }
  // The final 1 selects writing. The status is handed back unchecked because several tests expect
  // a refusal.
  static int write_int(OsConfLib& lib, const ConfDeviceRecord& d, std::u16string_view name,
                       std::int32_t v) {
    ConfBuffer a = conf_int_buffer(v);
    return lib.PropertyControl(d, name, &a, nullptr, 1);
  }
  std::filesystem::path dir_;
};

TEST_F(OsConfLibTest, NothingWorksBeforeInitialisation) {
  // Built directly, since started() would already initialise it.
  OsConfLib lib(headset_chip(), dir_ / "state.json");
  // Starts at 5 so that the 0 below proves the count is written even when the call is refused.
  int count = 5;
  EXPECT_EQ(lib.GetDeviceCount(kConfRender, &count), kConfNotReady);
  EXPECT_EQ(count, 0);
  ConfBuffer a{};
  EXPECT_EQ(lib.PropertyControl({2, 2, 0, 1}, u"MuteControl", &a, nullptr, 0), kConfNotReady);
  EXPECT_EQ(lib.CreateDeviceList(), kConfNotReady);
}

TEST_F(OsConfLibTest, ListsTheSpeakerAndTheMicrophone) {
  auto lib = started();
  int renders = 0;
  int captures = 0;
  ASSERT_EQ(lib->GetDeviceCount(kConfRender, &renders), kConfOk);
  ASSERT_EQ(lib->GetDeviceCount(kConfCapture, &captures), kConfOk);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(endpoint(*lib, kConfRender).type, kConfTypeSpeaker);
  EXPECT_EQ(endpoint(*lib, kConfCapture).type, kConfTypeMicrophone);
  EXPECT_EQ(endpoint(*lib, kConfCapture).state, 1);
  // Index 1 is one past the single render endpoint.
  ConfDeviceRecord none;
  EXPECT_EQ(lib->GetDeviceById(kConfRender, 1, &none), kConfBadArgument);
}

TEST_F(OsConfLibTest, ReadsAndWrites) {
  auto lib = started();
  const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
  const ConfDeviceRecord speaker = endpoint(*lib, kConfRender);
  struct Case {
    std::u16string name;
    bool microphone;
    std::string expected;
  };
  // Runs on a fresh state, so these are the starting values. "-" marks a property without a value
  // until its first write, and the scalar 1 is the level 100 as a fraction.
  const Case reads[] = {
      {u"GetMaxVol", true, "100"},         {u"GetMinVol", true, "0"},
      {u"GetAAMaxVol", true, "100"},       {u"VolumeControl", true, "100"},
      {u"MuteControl", true, "0"},         {u"AAMuteControl", true, "1"},
      {u"EQ_Slider1", false, "-"},         {u"GetSupportFeature", false, "1,0,0,0,0,0,0"},
      {u"VolumeScalarControl", true, "1"},
  };
  // The names are plain ASCII, so narrowing each char16_t for the failure message loses nothing.
  for (const Case& c : reads)
    EXPECT_EQ(read(*lib, c.microphone ? mic : speaker, c.name), c.expected)
        << std::string(c.name.begin(), c.name.end());

  EXPECT_EQ(write_int(*lib, speaker, u"EQ_Slider1", -13), kConfOk);
  EXPECT_EQ(read(*lib, speaker, u"EQ_Slider1"), "-13");
  EXPECT_EQ(read(*lib, mic, u"EQ_Slider1"), "-");                 // one value per endpoint
  EXPECT_EQ(write_int(*lib, mic, u"GetMaxVol", 5), kConfFailed);  // ranges are the chip's own
  // An unknown endpoint or a malformed name is a bad argument, unlike the known but read-only
  // property above, which fails.
  EXPECT_EQ(write_int(*lib, {99, 1, 0, 1}, u"EQ_Slider1", 1), kConfBadArgument);
  EXPECT_EQ(write_int(*lib, speaker, u"EQ_Slider\u00e91", 1), kConfBadArgument);
  ConfBuffer a{};
  // Only 0 and 1 are operations here, so 2 is turned down even though the property exists and has
  // a value.
  EXPECT_EQ(lib->PropertyControl(speaker, u"EQ_Slider1", &a, nullptr, 2), kConfBadArgument);
}

TEST_F(OsConfLibTest, ScalarLevelsSetTheLevelsInSteps) {
  auto lib = started();
  const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
  struct Case {
    std::u16string scalar;
    std::u16string level;
    float fraction;
    int result;
    std::string level_after;
  };
  // The rows share one library and their order matters. 0.333 of 100 steps gives 33, and the two
  // out-of-range rows expect that 33 to be still there. The AA row between them writes a different
  // level and does not disturb it.
  const Case cases[] = {
      {u"VolumeScalarControl", u"VolumeControl", 0.5f, kConfOk, "50"},
      {u"VolumeScalarControl", u"VolumeControl", 0.333f, kConfOk, "33"},
      {u"AAVolumeScalarControl", u"AAVolumeControl", 1.0f, kConfOk, "100"},
      {u"VolumeScalarControl", u"VolumeControl", 1.5f, kConfFailed, "33"},
      {u"VolumeScalarControl", u"VolumeControl", -0.1f, kConfFailed, "33"},
  };
  const ConfBuffer all = conf_int_buffer(-1);
  for (const Case& c : cases) {
    ConfBuffer a = conf_float_buffer(c.fraction);
    EXPECT_EQ(lib->PropertyControl(mic, c.scalar, &a, &all, 1), c.result) << c.fraction;
    EXPECT_EQ(read(*lib, mic, c.level), c.level_after) << c.fraction;
  }
  // The fraction reads back in line with the stored level 33, not as the 0.333 that was written.
  EXPECT_EQ(read(*lib, mic, u"VolumeScalarControl"), "0.33");
}

TEST_F(OsConfLibTest, TheStateSurvivesARestartAndADamagedFileFallsBack) {
  {
    // The inner scope destroys this library before the next one starts, so the values read there
    // can only come from the file.
    auto lib = started();
    const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
    ASSERT_EQ(write_int(*lib, mic, u"MagicVoice_Selection", 2), kConfOk);
    ASSERT_EQ(write_int(*lib, mic, u"MuteControl", 1), kConfOk);
  }
  {
    auto lib = started();
    const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
    EXPECT_EQ(read(*lib, mic, u"MagicVoice_Selection"), "2");
    EXPECT_EQ(read(*lib, mic, u"MuteControl"), "1");
  }
  // The temporary stream truncates the good file and closes at the end of the statement, so the
  // damaged text is on disk before the next start.
  std::ofstream(dir_ / "state.json") << "{ not json";
  // started() also checks that initialisation still succeeds with the damaged file. Both
  // properties then show their fresh state again.
  auto lib = started();
  const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
  EXPECT_EQ(read(*lib, mic, u"MagicVoice_Selection"), "-");
  EXPECT_EQ(read(*lib, mic, u"MuteControl"), "0");
}

TEST_F(OsConfLibTest, ABatchSavesOnceAtItsEnd) {
  auto lib = started();
  const ConfDeviceRecord speaker = endpoint(*lib, kConfRender);
  lib->begin_batch();
  ASSERT_EQ(write_int(*lib, speaker, u"EQ_Slider2", 4), kConfOk);
  // The directory began empty, so a missing file shows that the write inside the batch was held
  // back.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state.json"));
  EXPECT_TRUE(lib->end_batch());
  // The first library is still alive here, so the value must have been saved by end_batch and not
  // on destruction.
  auto again = started();
  EXPECT_EQ(read(*again, speaker, u"EQ_Slider2"), "4");
}

// Logs what it is handed; refuses everything while `refuse` is set.
class RecordingSink : public OsConfAudioSink {
 public:
  // Both arguments are kept as references, so a test can flip `refuse` after handing the sink
  // over. The default is a static member because a reference to a temporary would dangle.
  explicit RecordingSink(std::vector<std::string>& log, const bool& refuse = kAccept)
      : log_(log), refuse_(refuse) {}
  bool microphone_level(float f) override { return take("mic " + std::to_string(f)); }
  bool microphone_mute(bool m) override { return take(m ? "mic muted" : "mic on"); }
  bool monitoring(bool on, float f) override {
    return take(std::string(on ? "monitor on " : "monitor off ") + std::to_string(f));
  }

 private:
  static constexpr bool kAccept = false;
  // The entry is logged before the answer is given, so refused offers show up in the log too.
  bool take(std::string entry) {
    log_.push_back(std::move(entry));
    return !refuse_;
  }
  std::vector<std::string>& log_;
  const bool& refuse_;
};

TEST_F(OsConfLibTest, TheCallbackAndTheSinkFollowWrites) {
  auto lib = started();
  const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
  std::vector<std::string> log;
  lib->set_audio_sink(std::make_unique<RecordingSink>(log));
  std::vector<std::u16string> changed;
  lib->RegisterCallbackFunction([&changed](const ConfDeviceRecord&, std::u16string_view name) {
    // The name arrives as a view, so an owning copy is stored for the comparison after the calls.
    changed.emplace_back(name);
  });
  ConfBuffer a = conf_float_buffer(0.25f);
  ASSERT_EQ(lib->PropertyControl(mic, u"VolumeScalarControl", &a, nullptr, 1), kConfOk);
  ASSERT_EQ(write_int(*lib, mic, u"MuteControl", 1), kConfOk);
  ASSERT_EQ(write_int(*lib, mic, u"MuteControl", 1), kConfOk);  // no change, no callback
  ASSERT_EQ(write_int(*lib, mic, u"Enable_ENC_LFX", 1), kConfOk);
  EXPECT_EQ(changed, (std::vector<std::u16string>{u"VolumeScalarControl", u"MuteControl",
                                                  u"Enable_ENC_LFX"}));
  // The repeated mute reaches the sink a second time although it raises no callback, while
  // Enable_ENC_LFX raises a callback but never reaches the sink. std::to_string prints six
  // decimals, hence 0.250000.
  EXPECT_EQ(log, (std::vector<std::string>{"mic 0.250000", "mic muted", "mic muted"}));
}

TEST_F(OsConfLibTest, MonitoringReachesTheSinkAsSwitchAndLevelTogether) {
  auto lib = started();
  const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
  std::vector<std::string> log;
  lib->set_audio_sink(std::make_unique<RecordingSink>(log));
  // A fresh microphone has monitoring off at level 0.
  ASSERT_EQ(write_int(*lib, mic, u"AAMuteControl", 0), kConfOk);
  ConfBuffer a = conf_float_buffer(0.4f);
  ASSERT_EQ(lib->PropertyControl(mic, u"AAVolumeScalarControl", &a, nullptr, 1), kConfOk);
  ASSERT_EQ(write_int(*lib, mic, u"AAMuteControl", 1), kConfOk);
  a = conf_float_buffer(0.6f);
  ASSERT_EQ(lib->PropertyControl(mic, u"AAVolumeScalarControl", &a, nullptr, 1), kConfOk);
  // AAMuteControl is a mute, so 0 switches monitoring on and 1 switches it off. Each write sends
  // the new half with the stored other half: switching off repeats 0.4, and the later 0.6 goes out
  // with monitoring still off.
  EXPECT_EQ(log, (std::vector<std::string>{"monitor on 0.000000", "monitor on 0.400000",
                                           "monitor off 0.400000", "monitor off 0.600000"}));
}

TEST_F(OsConfLibTest, TheStoredMonitoringIsHandedToTheSinkAgain) {
  {
    auto lib = started();
    const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
    ASSERT_EQ(write_int(*lib, mic, u"AAMuteControl", 0), kConfOk);
    ConfBuffer a = conf_float_buffer(0.35f);
    ASSERT_EQ(lib->PropertyControl(mic, u"AAVolumeScalarControl", &a, nullptr, 1), kConfOk);
  }
  auto again = started();
  std::vector<std::string> log;
  bool refuse = false;
  // Attaching the sink hands nothing over by itself: the log ends with two entries, one for each
  // restore_monitoring call.
  again->set_audio_sink(std::make_unique<RecordingSink>(log, refuse));
  EXPECT_TRUE(again->restore_monitoring());
  refuse = true;
  EXPECT_FALSE(again->restore_monitoring());
  EXPECT_EQ(log, (std::vector<std::string>{"monitor on 0.350000", "monitor on 0.350000"}));
  // A refused restore leaves the stored level alone: 0.35 was kept as 35 and still reads so.
  EXPECT_EQ(read(*again, endpoint(*again, kConfCapture), u"AAVolumeControl"), "35");
}

TEST_F(OsConfLibTest, AValueTheSinkRefusesIsNotStored) {
  // Declared outside the block so that it outlives the library whose sink refers to it.
  bool refuse = true;
  {
    auto lib = started();
    const ConfDeviceRecord mic = endpoint(*lib, kConfCapture);
    std::vector<std::string> log;
    lib->set_audio_sink(std::make_unique<RecordingSink>(log, refuse));
    // Taken before the refused writes, so the later comparison does not depend on the starting
    // level.
    const std::string level = read(*lib, mic, u"VolumeControl");
    ConfBuffer a = conf_float_buffer(0.3f);
    EXPECT_EQ(lib->PropertyControl(mic, u"VolumeScalarControl", &a, nullptr, 1), kConfFailed);
    EXPECT_EQ(write_int(*lib, mic, u"MuteControl", 1), kConfFailed);
    EXPECT_EQ(write_int(*lib, mic, u"AAMuteControl", 0), kConfFailed);
    a = conf_float_buffer(0.7f);
    EXPECT_EQ(lib->PropertyControl(mic, u"AAVolumeScalarControl", &a, nullptr, 1), kConfFailed);
    EXPECT_EQ(log.size(), 4u);  // each was offered
    EXPECT_EQ(read(*lib, mic, u"VolumeControl"), level);
    EXPECT_EQ(read(*lib, mic, u"MuteControl"), "0");
    EXPECT_EQ(read(*lib, mic, u"AAMuteControl"), "1");
    EXPECT_EQ(read(*lib, mic, u"AAVolumeControl"), "0");
    // Properties the sink does not follow are not offered to it.
    EXPECT_EQ(write_int(*lib, mic, u"Enable_ENC_LFX", 1), kConfOk);
    EXPECT_EQ(log.size(), 4u);
  }
  auto again = started();  // nothing refused reached the state file either
  EXPECT_EQ(read(*again, endpoint(*again, kConfCapture), u"MuteControl"), "0");
}

TEST_F(OsConfLibTest, TestSoundPlaysOnTheSpeakerOnly) {
  auto lib = started();
  // The microphone is tried first, so the check after it shows that a refused call starts no
  // sound.
  EXPECT_EQ(lib->PlayTestSound(endpoint(*lib, kConfCapture)), kConfBadArgument);
  EXPECT_FALSE(lib->test_sound_playing());
  EXPECT_EQ(lib->PlayTestSound(endpoint(*lib, kConfRender)), kConfOk);
  EXPECT_TRUE(lib->test_sound_playing());
  EXPECT_EQ(lib->StopTestSound(endpoint(*lib, kConfRender)), kConfOk);
  EXPECT_FALSE(lib->test_sound_playing());
}

TEST(PulseHeadsetAudio, WithoutASoundServerNothingIsAppliedAndNothingRefused) {
  // The PulseAudio client library takes its server address from this variable. A socket path that
  // does not exist makes the connection fail even on a machine with a running sound server, and it
  // must be set before the object is created.
  setenv("PULSE_SERVER", "unix:/nonexistent/zova-test-socket", 1);
  PulseHeadsetAudio audio(0x0C76, 0x1630);
  // True means "not refused". OsConfLib drops a value its sink refuses, so false here would keep
  // settings from being stored whenever no sound server runs. last_applied() tells whether the
  // value really took effect.
  EXPECT_TRUE(audio.microphone_level(0.5f));
  EXPECT_FALSE(audio.last_applied());
  EXPECT_TRUE(audio.microphone_mute(true));
  EXPECT_FALSE(audio.last_applied());
  EXPECT_TRUE(audio.monitoring(true, 0.5f));
  EXPECT_FALSE(audio.last_applied());
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace zova::models
