#include "devicetest/ReceiveDecoder.h"
