# Command reports, the command channel and the device base object (Qt-free).
zova_library(zova_device
  SOURCES command_report.cpp command_channel.cpp usb_device.cpp
  DEPS zova_hid zova_catalogue zova_platform zova_records)
