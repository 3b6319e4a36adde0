#include "config/frmsetting.h"

// Scaffolding: writing to the reader comes with its own work.
void frmsetting::Command3_Click() {}
