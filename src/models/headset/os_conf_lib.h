#pragma once
// OsConfLib: the configuration layer of the headset's audio chip. It offers the operations the
// headset object works with (initialisation, the endpoint list, property reads and writes through
// 1024-byte value buffers, the test sound, a change callback) and keeps the chip's state that the
// program gives it: every property written is remembered and persisted atomically in a small
// JSON file in the headset's user folder, so the page shows the same values after a restart.
//
// Values: a write takes a 32-bit integer from the first four bytes of buffer A, or a 32-bit float
// for the "ScalarControl" levels; a read leaves the value as decimal text in buffer A. The chip
// keeps one value per endpoint and property: the channel in buffer B (-1 for all channels) is
// accepted and not told apart, as the headset's microphone has a single channel.
//
// The two levels are kept in steps of their range (0..100): "VolumeScalarControl" = f sets
// "VolumeControl" to f × 100, and "AAVolumeScalarControl" sets "AAVolumeControl" the same way;
// reading a "ScalarControl" property gives the level as a fraction again.
//
// An optional sink (OsConfAudioSink) receives the microphone level, mute and monitoring writes,
// so a real audio system follows them; a value the audio system refuses fails the write and the
// chip keeps its old value.
//
// Qt-free; every call is made on one thread (the user-interface thread).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zova::models {

// Result codes of the operations.
inline constexpr int kConfOk = 0;
inline constexpr int kConfFailed = 1;       // unknown property, nothing stored, bad value
inline constexpr int kConfNotReady = 2;     // ConfLibInit not called (or failed)
inline constexpr int kConfBadArgument = 3;  // missing buffer, unknown endpoint or index

inline constexpr std::size_t kConfBufferSize = 1024;
using ConfBuffer = std::array<std::uint8_t, kConfBufferSize>;

// Data flows of GetDeviceCount / GetDeviceById.
inline constexpr int kConfRender = 0;
inline constexpr int kConfCapture = 1;

// Endpoint device types the program looks for.
inline constexpr std::int32_t kConfTypeSpeaker = 1;
inline constexpr std::int32_t kConfTypeMicrophone = 2;

// The voice changer's capability bit in the microphone's first capability word.
inline constexpr std::int32_t kConfMagicVoiceFeature = 0x20000;

// One endpoint as the library describes it; passed by value to every property call.
struct ConfDeviceRecord {
  std::int32_t id = 0;
  std::int32_t type = 0;
  std::int32_t reserved = 0;
  std::int32_t state = 0;  // 1 = active
  bool operator==(const ConfDeviceRecord&) const = default;
};

// What the chip offers: its endpoints and each endpoint's feature list ("GetSupportFeature").
struct ConfChipDescription {
  struct Endpoint {
    int flow = kConfRender;
    ConfDeviceRecord record;
    std::string features;  // comma-separated capability words
  };
  std::vector<Endpoint> endpoints;
};

// The headset's chip: a speaker (render) and a microphone (capture) endpoint; the microphone
// has the voice changer.
ConfChipDescription headset_chip();

// Receives the audio controls that exist on the USB audio device as well. Each returns false
// only when the audio system has the control and refused the value; an audio system without it
// (no sound server, no such device) has nothing to follow and returns true.
class OsConfAudioSink {
 public:
  virtual ~OsConfAudioSink() = default;
  virtual bool microphone_level(float fraction) = 0;
  virtual bool microphone_mute(bool muted) = 0;
  // Monitoring as a whole: whether the microphone is heard in the headset, and how loud.
  virtual bool monitoring(bool on, float fraction) = 0;
};

class OsConfLib {
 public:
  // Called after a write changed a stored value: the endpoint and the property.
  using ChangeCallback = std::function<void(const ConfDeviceRecord&, std::u16string_view)>;

  OsConfLib(ConfChipDescription chip, std::filesystem::path state_file);
  virtual ~OsConfLib() = default;
  OsConfLib(const OsConfLib&) = delete;
  OsConfLib& operator=(const OsConfLib&) = delete;

  // Reads the stored state (a missing or damaged file: the chip's defaults). 0 = success.
  int ConfLibInit();
  int ConfLibUnInit();
  int CreateDeviceList();
  int GetDeviceCount(int flow, int* count) const;
  int GetDeviceById(int flow, int index, ConfDeviceRecord* record) const;
  // read_write 0 = read, 1 = write. Buffer B may be null. Virtual so a test can watch the calls.
  virtual int PropertyControl(ConfDeviceRecord device, std::u16string_view property, ConfBuffer* a,
                              const ConfBuffer* b, int read_write);
  int RegisterCallbackFunction(ChangeCallback callback);
  int ShowAsioPanel();
  int PlayTestSound(ConfDeviceRecord device);
  int StopTestSound(ConfDeviceRecord device);
  int CloseTestSound(ConfDeviceRecord device);

  // Between these, writes are kept in memory and saved once at the end (the start-up sequence
  // writes many properties at once).
  void begin_batch() { batch_ = true; }
  bool end_batch();

  bool test_sound_playing() const { return test_sound_endpoint_ != 0; }
  void set_audio_sink(std::unique_ptr<OsConfAudioSink> sink) { sink_ = std::move(sink); }
  // Hands the stored monitoring state of every microphone to the sink, so the audio system
  // monitors as the chip does after a restart of either. False when the sink refused it.
  bool restore_monitoring() const;
  // Makes every property write fail from now on (tests of the failure paths).
  void set_writes_fail(bool fail) { writes_fail_ = fail; }

 private:
  using Key = std::pair<std::int32_t, std::string>;  // endpoint id, property (UTF-8)
  const ConfChipDescription::Endpoint* endpoint(const ConfDeviceRecord& device) const;
  int read(const ConfChipDescription::Endpoint& ep, const std::string& name, ConfBuffer& a) const;
  int write(const ConfChipDescription::Endpoint& ep, const std::string& name, const ConfBuffer& a);
  // Hands a value about to be stored to the sink; false when the audio system refused it.
  bool sink_accepts(std::int32_t endpoint, const std::string& name, std::int32_t value) const;
  std::int32_t stored_or(std::int32_t endpoint, const std::string& name,
                         std::int32_t fallback) const;
  void set_defaults();
  void load();
  bool save() const;

  ConfChipDescription chip_;
  std::filesystem::path state_file_;
  bool ready_ = false;
  bool listed_ = false;
  bool writes_fail_ = false;
  bool batch_ = false;
  bool dirty_ = false;
  std::int32_t test_sound_endpoint_ = 0;
  std::map<Key, std::int32_t> values_;
  ChangeCallback callback_;
  std::unique_ptr<OsConfAudioSink> sink_;
};

// Buffer helpers of the callers: a zero-filled buffer holding an integer or a float, and the
// decimal text a read left in a buffer.
ConfBuffer conf_int_buffer(std::int32_t value);
ConfBuffer conf_float_buffer(float value);
std::string conf_buffer_text(const ConfBuffer& buffer);

}  // namespace zova::models
