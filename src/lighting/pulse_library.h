#pragma once
// The sound server's client libraries (libpulse, libpulse-simple), opened the first time music
// capture or the headset's sound settings reach for the server. The program does not link them:
// they and their codec libraries (libsndfile, FLAC, Vorbis, Opus, ...) would otherwise be mapped
// and relocated before the window shows. Music capture and the headset's audio call the server
// only through this table. Any thread may call these functions.

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <optional>

namespace zova::lighting {

// The functions of the sound server's client the program uses (named without their "pa_").
struct PulseLibrary {
  decltype(&::pa_mainloop_new) mainloop_new = nullptr;
  decltype(&::pa_mainloop_free) mainloop_free = nullptr;
  decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&::pa_mainloop_iterate) mainloop_iterate = nullptr;
  decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_get_server_info) context_get_server_info = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_context_get_source_info_list) context_get_source_info_list = nullptr;
  decltype(&::pa_context_get_sink_info_list) context_get_sink_info_list = nullptr;
  decltype(&::pa_context_get_sink_input_info_list) context_get_sink_input_info_list = nullptr;
  decltype(&::pa_context_get_module_info_list) context_get_module_info_list = nullptr;
  decltype(&::pa_context_load_module) context_load_module = nullptr;
  decltype(&::pa_context_unload_module) context_unload_module = nullptr;
  decltype(&::pa_context_set_sink_input_volume) context_set_sink_input_volume = nullptr;
  decltype(&::pa_context_set_source_volume_by_index) context_set_source_volume_by_index = nullptr;
  decltype(&::pa_context_set_source_mute_by_index) context_set_source_mute_by_index = nullptr;
  decltype(&::pa_operation_get_state) operation_get_state = nullptr;
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_proplist_gets) proplist_gets = nullptr;
  decltype(&::pa_cvolume_set) cvolume_set = nullptr;
  decltype(&::pa_sample_spec_valid) sample_spec_valid = nullptr;
  decltype(&::pa_strerror) strerror = nullptr;
  decltype(&::pa_simple_new) simple_new = nullptr;
  decltype(&::pa_simple_read) simple_read = nullptr;
  decltype(&::pa_simple_free) simple_free = nullptr;
};

// The shared objects the program opens: the client libraries' ABI names.
inline constexpr const char* kPulseSoname = "libpulse.so.0";
inline constexpr const char* kPulseSimpleSoname = "libpulse-simple.so.0";

// Opens both libraries and takes every function of the table from them. nullopt when one cannot
// be opened or lacks a function; a debug line then names the library and the loader's error.
std::optional<PulseLibrary> load_pulse_library(const char* soname, const char* simple_soname);

// The process's client (kPulseSoname, kPulseSimpleSoname), opened once on the first call;
// nullptr when it is missing or incomplete (then every later call gives nullptr too).
const PulseLibrary* pulse_library();

}  // namespace zova::lighting
