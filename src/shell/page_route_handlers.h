#pragma once
// The owners on the device pages that routed notifications reach: for now the profile area of
// each page (CDeviceProfileUI). The notification's sender tells which page's control it is.

#include "shell/routing/shell_routing.h"

namespace zova::shell {

class PageRouteHandlers : public RouteHandlers {
 public:
  void OnProfiles(const RouteEvent& ev) override;
};

}  // namespace zova::shell
