#include "lighting/pulse_library.h"

#include "platform/late_library.h"

namespace zova::lighting {

std::optional<PulseLibrary> load_pulse_library(const char* soname, const char* simple_soname) {
  LateLibrary client(soname);
  LateLibrary simple(simple_soname);
  PulseLibrary pulse;
  client.take("pa_mainloop_new", pulse.mainloop_new);
  client.take("pa_mainloop_free", pulse.mainloop_free);
  client.take("pa_mainloop_get_api", pulse.mainloop_get_api);
  client.take("pa_mainloop_iterate", pulse.mainloop_iterate);
  client.take("pa_mainloop_prepare", pulse.mainloop_prepare);
  client.take("pa_mainloop_poll", pulse.mainloop_poll);
  client.take("pa_mainloop_dispatch", pulse.mainloop_dispatch);
  client.take("pa_context_new", pulse.context_new);
  client.take("pa_context_connect", pulse.context_connect);
  client.take("pa_context_disconnect", pulse.context_disconnect);
  client.take("pa_context_unref", pulse.context_unref);
  client.take("pa_context_get_state", pulse.context_get_state);
  client.take("pa_context_get_server_info", pulse.context_get_server_info);
  client.take("pa_context_get_sink_info_by_name", pulse.context_get_sink_info_by_name);
  client.take("pa_context_get_source_info_list", pulse.context_get_source_info_list);
  client.take("pa_context_get_sink_info_list", pulse.context_get_sink_info_list);
  client.take("pa_context_get_sink_input_info_list", pulse.context_get_sink_input_info_list);
  client.take("pa_context_get_module_info_list", pulse.context_get_module_info_list);
  client.take("pa_context_load_module", pulse.context_load_module);
  client.take("pa_context_unload_module", pulse.context_unload_module);
  client.take("pa_context_set_sink_input_volume", pulse.context_set_sink_input_volume);
  client.take("pa_context_set_source_volume_by_index", pulse.context_set_source_volume_by_index);
  client.take("pa_context_set_source_mute_by_index", pulse.context_set_source_mute_by_index);
  client.take("pa_operation_get_state", pulse.operation_get_state);
  client.take("pa_operation_cancel", pulse.operation_cancel);
  client.take("pa_operation_unref", pulse.operation_unref);
  client.take("pa_proplist_gets", pulse.proplist_gets);
  client.take("pa_cvolume_set", pulse.cvolume_set);
  client.take("pa_sample_spec_valid", pulse.sample_spec_valid);
  client.take("pa_strerror", pulse.strerror);
  simple.take("pa_simple_new", pulse.simple_new);
  simple.take("pa_simple_read", pulse.simple_read);
  simple.take("pa_simple_free", pulse.simple_free);
  if (!client.complete() || !simple.complete()) return std::nullopt;
  client.keep();
  simple.keep();
  return pulse;
}

const PulseLibrary* pulse_library() {
  // Initialised once, by the first caller, while any others wait.
  static const std::optional<PulseLibrary> library =
      load_pulse_library(kPulseSoname, kPulseSimpleSoname);
  return library ? &*library : nullptr;
}

}  // namespace zova::lighting
