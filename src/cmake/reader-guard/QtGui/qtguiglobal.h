// Stands first on the reader layer's include path: every Qt Gui and Qt Widgets header includes
// this one, so a window header in the reader layer stops the build here.
#error "The reader layer (src/serial, reader, engine, record) must not include Qt Gui or Widgets"
