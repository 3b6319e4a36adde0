#pragma once

// Turns received bytes into display text (hex or text with double-byte characters).
class ReceiveDecoder
{
public:
    bool leadWaiting = false;
    unsigned char leadByte = 0;
};
