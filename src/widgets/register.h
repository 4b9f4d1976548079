#pragma once
// Registers our own controls with the control factory, under their class names
// ("CDeviceKeyButtonUI", ...), so layouts can name them by element ("DeviceKeyButton").

namespace zova::widgets {

void RegisterControls();

}  // namespace zova::widgets
