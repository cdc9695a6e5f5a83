#ifndef SERVER_PACKET_LAYOUT_H
#define SERVER_PACKET_LAYOUT_H

// Where the fields of the version-3 packets the login server sends lie. The server's builders
// write at these offsets and the client's readers read at them, so the two sides cannot drift
// apart. Fields are little-endian; a counted text is a uint16 length (its NUL included), the
// bytes and a NUL.

// The header of every server packet; the body begins at kServerHeaderSize.
namespace ServerHeaderLayout {
const unsigned kVersion = 0;
const unsigned kCommand = 2;
const unsigned kSequence = 4;
// The search identifier in search replies, zero elsewhere.
const unsigned kSecondSequence = 6;
const unsigned kRecipient = 8;
// Four zero bytes.
const unsigned kReserved = 12;
} // namespace ServerHeaderLayout

namespace UserOnlineLayout {
const unsigned kUIN = 16;
// The address twice, in network byte order: as seen from outside, then the real one.
const unsigned kOutsideIP = 20;
// A uint32; ports fit its low half.
const unsigned kTCPPort = 24;
const unsigned kRealIP = 28;
const unsigned kConnectionFlag = 32;
// A uint32, unaligned.
const unsigned kStatus = 33;
const unsigned kUnknown = 37;
const unsigned kSize = 41;
} // namespace UserOnlineLayout

namespace UserOfflineLayout {
const unsigned kUIN = 16;
const unsigned kSize = 20;
} // namespace UserOfflineLayout

namespace StatusUpdateLayout {
const unsigned kUIN = 16;
// A uint32.
const unsigned kStatus = 20;
const unsigned kSize = 24;
} // namespace StatusUpdateLayout

// A search hit: the UIN, then nick, first, last and email as counted texts, then one byte that
// says whether the user may be added without authorisation.
namespace UserFoundLayout {
const unsigned kUIN = 16;
const unsigned kTexts = 20;
const unsigned kTextCount = 4;
} // namespace UserFoundLayout

namespace SearchDoneLayout {
// Whether more results were cut off.
const unsigned kMore = 16;
const unsigned kSize = 17;
} // namespace SearchDoneLayout

// A message relayed as it is sent; the text is counted.
namespace InstantMessageLayout {
const unsigned kFrom = 16;
const unsigned kType = 20;
const unsigned kTextLength = 22;
const unsigned kText = 24;
} // namespace InstantMessageLayout

// A message stored while its recipient was away, with when it was sent (UTC).
namespace ReceiveMessageLayout {
const unsigned kFrom = 16;
const unsigned kYear = 20;
const unsigned kMonth = 22;
const unsigned kDay = 23;
const unsigned kHour = 24;
const unsigned kMinute = 25;
const unsigned kType = 26;
const unsigned kTextLength = 28;
const unsigned kText = 30;
} // namespace ReceiveMessageLayout

// Several packets in one: a count byte, then each part as a uint16 length and a whole packet,
// header and all.
namespace MultiPacketLayout {
const unsigned kCount = 16;
const unsigned kParts = 17;
} // namespace MultiPacketLayout

namespace NewUINLayout {
const unsigned kUIN = 16;
const unsigned kSize = 20;
} // namespace NewUINLayout

#endif // SERVER_PACKET_LAYOUT_H
