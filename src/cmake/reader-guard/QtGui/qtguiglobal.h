// Stands first on the include path of the widget-free folders (WIDGET_FREE in
// src/CMakeLists.txt): every Qt Gui and Qt Widgets header includes this one, so a window header
// there stops the build here.
#error "A widget-free folder (the reader layer, comm/, record/) must not include Qt Gui or Widgets"
