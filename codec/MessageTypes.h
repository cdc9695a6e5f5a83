#ifndef MESSAGE_TYPES_H
#define MESSAGE_TYPES_H

// The ICQ message types and the layout of typed message texts. Server packets and direct peer
// packets carry the same types, so the codecs of both include this header and neither includes
// the other.

#include <SupportDefs.h>

const int16 ICQ_MSG_TEXT = 1;
const int16 ICQ_MSG_URL = 4;
const int16 ICQ_MSG_AUTH_REQUEST = 6;
const int16 ICQ_MSG_AUTH_DENIED = 7;
const int16 ICQ_MSG_AUTH_GRANTED = 8;
const int16 ICQ_MSG_ADDED = 12;

// The field separator inside typed message texts.
const char kFieldSeparator = '\xFE';

#endif // MESSAGE_TYPES_H
