/*
 * Implements BMessage: a command code with named, typed lists of byte values, plus the delivery
 * state that lets a receiver answer. Typed calls funnel into _AddValue, _FindValue and
 * _ReplaceValue, which keep each field to one type and at least one value. Nested messages are
 * stored flattened, so Flatten and Unflatten serve them as well as whole messages; delivery state
 * is not flattened. A reply goes straight into the ReplySlot of a sender that is blocked waiting,
 * or else to a messenger. The last owner of an unanswered ReplyObligation answers with B_NO_REPLY,
 * so the waiting sender is released.
 */
#include <Application.h>
#include <Handler.h>
#include <Message.h>
#include <MessagePrivate.h>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

// A field in fFields has at least one value: adding creates it with one, removing the last value
// removes the field, and Unflatten refuses a count of zero. The size checks rely on this when they
// read values[0]. Names are unique within a message.
struct BMessage::Field {
	std::string name;
	type_code type;
	bool fixedSize;
	// One buffer per value keeps pointers handed out by Find valid while other values are added.
	std::vector<std::vector<uint8>> values;
};

namespace {

const uint32 kFlatMagic = 'VMG1';
// Five 32-bit words: magic, total size, command code, current specifier and field count.
const size_t kHeaderSize = 20;
const size_t kMessengerSize = 12;

// The stored form of a messenger, three 32-bit numbers copied as they lie in memory. Its size has
// to stay equal to kMessengerSize, or stored messengers would be refused when a message is
// unflattened.
struct MessengerData {
	int32 looper;
	int32 handler;
	int32 team;
};

// The size a value of a known type must have; 0 for types of any size.
size_t
expected_size(type_code type)
{
	switch (type) {
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
		case B_BOOL_TYPE:
		case B_CHAR_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_OFF_T_TYPE:
		case B_TIME_TYPE:
			return 8;
		case B_POINT_TYPE:
			return sizeof(BPoint);
		case B_RECT_TYPE:
			return sizeof(BRect);
		case B_POINTER_TYPE:
			return sizeof(void*);
		case B_MESSENGER_TYPE:
			return kMessengerSize;
		default:
			return 0;
	}
}

void
put32(std::vector<uint8>& out, uint32 value)
{
	// Lowest byte first, whatever the machine's own order: 0x11223344 is written as 44 33 22 11.
	for (int i = 0; i < 4; i++)
		out.push_back(static_cast<uint8>(value >> (8 * i)));
}

// Reads little-endian values with a bounds check on every step.
class Reader {
public:
	// The offset stays at or below the size, so the remaining length can be computed by
	// subtraction without wrapping. A read that does not fit returns failure and leaves the offset
	// where it was.
	Reader(const uint8* data, size_t size) :
		fData(data),
		fSize(size),
		fOffset(0)
	{
	}

	bool
	Read32(uint32* value)
	{
		if (fSize - fOffset < 4)
			return false;
		*value = static_cast<uint32>(fData[fOffset]) | static_cast<uint32>(fData[fOffset + 1]) << 8
			| static_cast<uint32>(fData[fOffset + 2]) << 16
			| static_cast<uint32>(fData[fOffset + 3]) << 24;
		fOffset += 4;
		return true;
	}

	bool
	Read16(uint16* value)
	{
		if (fSize - fOffset < 2)
			return false;
		*value = static_cast<uint16>(fData[fOffset] | fData[fOffset + 1] << 8);
		fOffset += 2;
		return true;
	}

	bool
	Read8(uint8* value)
	{
		if (fSize - fOffset < 1)
			return false;
		*value = fData[fOffset++];
		return true;
	}

	const uint8*
	Take(size_t count)
	{
		// Comparing with what remains, and not adding count to the offset, keeps a huge length
		// from overflowing the check. The pointer returned reaches into the caller's buffer and
		// lives no longer than it.
		if (fSize - fOffset < count)
			return NULL;
		const uint8* at = fData + fOffset;
		fOffset += count;
		return at;
	}

	size_t
	Remaining() const
	{
		return fSize - fOffset;
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fOffset;
};

std::string
type_to_string(type_code type)
{
	char text[5];
	for (int i = 0; i < 4; i++) {
		// Takes the highest byte first, so 0x41424344 reads "ABCD". Bytes that cannot be printed
		// become dots, which _PrintTo uses to tell readable codes from plain numbers.
		char c = static_cast<char>(type >> (8 * (3 - i)));
		text[i] = std::isprint(static_cast<unsigned char>(c)) ? c : '.';
	}
	text[4] = '\0';
	return text;
}

// The first value of a string field inside a flattened message, found without copying it.
const char*
find_flat_string(const std::vector<uint8>& bytes, const char* name)
{
	if (bytes.size() < kHeaderSize)
		return NULL;
	// Walks the layout that Flatten writes: type, flag, name length, name and value count, then
	// each value's length and bytes. The header is skipped without checking the magic, so bytes
	// should come from a stored message. The result points into bytes and is valid as long as they
	// are.
	Reader reader(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
	size_t nameLength = std::strlen(name);
	while (reader.Remaining() > 0) {
		uint32 type, count, length;
		uint8 flags;
		uint16 fieldNameLength;
		if (!reader.Read32(&type) || !reader.Read8(&flags) || !reader.Read16(&fieldNameLength))
			return NULL;
		const uint8* fieldName = reader.Take(fieldNameLength);
		if (fieldName == NULL || !reader.Read32(&count))
			return NULL;
		bool wanted = type == B_STRING_TYPE && fieldNameLength == nameLength
			&& std::memcmp(fieldName, name, nameLength) == 0;
		// Values of other fields are stepped over too, since the next field starts right after
		// them.
		for (uint32 i = 0; i < count; i++) {
			if (!reader.Read32(&length))
				return NULL;
			const uint8* value = reader.Take(length);
			if (value == NULL)
				return NULL;
			// Accepted only with its terminator inside the value, so the caller can read it as a C
			// string without running past the end.
			if (wanted && length > 0 && value[length - 1] == '\0')
				return reinterpret_cast<const char*>(value);
		}
	}
	return NULL;
}

MessengerData
messenger_data(const BMessenger& messenger)
{
	return { messenger._LooperToken(), messenger._HandlerToken(), messenger.Team() };
}

status_t
flatten_message(const BMessage* message, std::vector<char>* flat)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// Sized exactly first, so Flatten has room for the whole message.
	flat->resize(static_cast<size_t>(message->FlattenedSize()));
	return message->Flatten(flat->data(), static_cast<ssize_t>(flat->size()));
}

// Raw data given for a field of a known type must be a value of that type.
status_t
check_raw_value(type_code type, const void* data, ssize_t numBytes)
{
	// Callers refuse a negative numBytes beforehand; the cast here would turn it into a huge size.
	// A required size of 0 leaves the length open, as for strings and nested messages.
	size_t required = expected_size(type);
	if (required != 0 && static_cast<size_t>(numBytes) != required)
		return B_BAD_VALUE;
	if (type == B_STRING_TYPE) {
		// Find hands strings out as C strings: keep them terminated.
		const char* text = static_cast<const char*>(data);
		if (numBytes == 0 || text == NULL || text[numBytes - 1] != '\0')
			return B_BAD_VALUE;
	}
	if (type == B_MESSAGE_TYPE) {
		// Unflattening into a throwaway message proves that a later FindMessage can read these
		// bytes.
		BMessage probe;
		if (probe.Unflatten(static_cast<const char*>(data), numBytes) != B_OK)
			return B_BAD_VALUE;
	}
	return B_OK;
}

} // namespace

BMessage::BMessage() :
	BMessage(0)
{
}

// A fresh message has no current specifier (-1) and counts as undelivered, so SendReply on it
// fails with B_BAD_REPLY.
BMessage::BMessage(uint32 command) :
	what(command),
	fCurrentSpecifier(-1),
	fWasDelivered(false),
	fIsReply(false),
	fHasReplyTarget(false),
	fTargetToken(BPrivate::kNoToken)
{
}

BMessage::BMessage(const BMessage& other) :
	what(other.what),
	fFields(other.fFields),
	fCurrentSpecifier(other.fCurrentSpecifier)
{
	_CopyDelivery(other);
}

BMessage::~BMessage() = default;

BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this == &other)
		return *this;
	what = other.what;
	fFields = other.fFields;
	fCurrentSpecifier = other.fCurrentSpecifier;
	_CopyDelivery(other);
	return *this;
}

void
BMessage::_CopyDelivery(const BMessage& other)
{
	fWasDelivered = other.fWasDelivered;
	fIsReply = other.fIsReply;
	fHasReplyTarget = other.fHasReplyTarget;
	fReplyTarget = other.fReplyTarget;
	// A copy refers to the sender's obligation weakly. It can still answer while an owner lives,
	// but keeping the copy does not keep the sender blocked. Assigning over a message that owned
	// an obligation gives that one up, and if it was the last owner and no answer was sent, its
	// sender gets B_NO_REPLY.
	fObligation.reset();
	fWeakObligation = other.fObligation ? other.fObligation : other.fWeakObligation;
	fPrevious = other.fPrevious;
	fTargetToken = other.fTargetToken;
}

std::shared_ptr<BPrivate::ReplyObligation>
BMessage::_Obligation() const
{
	// Empty when this message was not sent by a waiting sender, or when a copy has outlived the
	// last owner. The returned pointer keeps the obligation alive while the caller uses it.
	return fObligation ? fObligation : fWeakObligation.lock();
}

void
BMessage::_ClearDelivery()
{
	fWasDelivered = false;
	fIsReply = false;
	fHasReplyTarget = false;
	// Everything about how the message travelled is dropped, while fields and command stay.
	// SendReply needs this when a delivered message is reused as a reply: the old sender's
	// obligation must not travel along.
	fReplyTarget = BMessenger();
	fObligation.reset();
	fWeakObligation.reset();
	fPrevious.reset();
	fTargetToken = BPrivate::kNoToken;
}

BMessage::Field*
BMessage::_FindField(const char* name)
{
	if (name == NULL)
		return NULL;
	// A linear search in the order the fields were added.
	for (Field& field : fFields) {
		if (field.name == name)
			return &field;
	}
	return NULL;
}

const BMessage::Field*
BMessage::_FindField(const char* name) const
{
	return const_cast<BMessage*>(this)->_FindField(name);
}

status_t
BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		// The index counts only fields of the requested type. With fields of type string, int32
		// and string, asking for B_STRING_TYPE at index 1 gives the third field.
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		if (seen++ != index)
			continue;
		// The name points into the field's own string, so it holds only until fields are added,
		// renamed or removed.
		if (nameFound != NULL)
			*nameFound = field.name.c_str();
		if (typeFound != NULL)
			*typeFound = field.type;
		if (countFound != NULL)
			*countFound = static_cast<int32>(field.values.size());
		return B_OK;
	}
	// The outputs are cleared on failure. B_BAD_TYPE means that no field had the type, which
	// includes any request on an empty message; B_BAD_INDEX means there were some, but too few. A
	// negative index returns earlier and leaves the outputs alone.
	if (nameFound != NULL)
		*nameFound = NULL;
	if (typeFound != NULL)
		*typeFound = 0;
	if (countFound != NULL)
		*countFound = 0;
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t
BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	// A form for callers that hold a plain char pointer. The name is still the field's own, so
	// they should not write to it.
	const char* name = NULL;
	status_t status = GetInfo(typeRequested, index, &name, typeFound, countFound);
	if (nameFound != NULL)
		*nameFound = const_cast<char*>(name);
	return status;
}

status_t
BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == NULL) {
		// A missing name still fills the outputs, so a caller that ignores the status reads type 0
		// and count 0.
		if (typeFound != NULL)
			*typeFound = 0;
		if (countFound != NULL)
			*countFound = 0;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = field->type;
	if (countFound != NULL)
		*countFound = static_cast<int32>(field->values.size());
	return B_OK;
}

status_t
BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == NULL) {
		if (typeFound != NULL)
			*typeFound = 0;
		if (fixedSize != NULL)
			*fixedSize = false;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = field->type;
	// This is the flag given when the field was first added. A variable-size field reports false
	// even if its values happen to have equal lengths.
	if (fixedSize != NULL)
		*fixedSize = field->fixedSize;
	return B_OK;
}

int32
BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool
BMessage::IsEmpty() const
{
	return fFields.empty();
}

bool
BMessage::IsSystem() const
{
	// The platform's own codes start with an underscore.
	return static_cast<char>(what >> 24) == '_';
}

status_t
BMessage::Rename(const char* oldName, const char* newName)
{
	if (oldName == NULL || newName == NULL || newName[0] == '\0')
		return B_BAD_VALUE;
	Field* field = _FindField(oldName);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	// Renaming a field to its own name succeeds, but only after the field was found. The test has
	// to come before the next one, which would find the field itself and report the name as taken.
	if (std::strcmp(oldName, newName) == 0)
		return B_OK;
	if (_FindField(newName) != NULL)
		return B_NAME_IN_USE;
	field->name = newName;
	return B_OK;
}

bool
BMessage::IsSourceWaiting() const
{
	std::shared_ptr<BPrivate::ReplyObligation> obligation = _Obligation();
	// True only while an owner of the obligation lives and the slot has no answer yet, so it turns
	// false after the first reply.
	return obligation && !obligation->fSlot->IsDone();
}

BMessenger
BMessage::ReturnAddress() const
{
	if (fHasReplyTarget)
		return fReplyTarget;
	return BMessenger();
}

status_t
BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t
BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
	// Without a handler the messenger stays unset, and the reply then carries no address for
	// further answers.
	BMessenger target;
	if (replyTo != NULL)
		target = BMessenger(replyTo);
	return SendReply(reply, target, timeout);
}

status_t
BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	// The caller keeps its reply, and _SendReplyTo takes over the copy.
	BMessage* copy = new BMessage(*reply);
	copy->_ClearDelivery();
	copy->fHasReplyTarget = replyTo.IsValid();
	copy->fReplyTarget = replyTo;
	return _SendReplyTo(copy, replyTo, NULL, B_INFINITE_TIMEOUT);
}

status_t
BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

status_t
BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t, bigtime_t replyTimeout)
{
	if (reply == NULL || replyToReply == NULL)
		return B_BAD_VALUE;
	// The waiting form gives the copy no reply address, because the answer comes back through a
	// slot or through the return value of SendMessage.
	BMessage* copy = new BMessage(*reply);
	copy->_ClearDelivery();
	return _SendReplyTo(copy, BMessenger(), replyToReply, replyTimeout);
}

// Takes copy. With replyToReply, waits for the answer to the reply.
status_t
BMessage::_SendReplyTo(
	BMessage* copy, const BMessenger& replyTo, BMessage* replyToReply, bigtime_t replyTimeout)
{
	// Done before the two routes part, so a reply knows the message it answers whichever way it
	// goes.
	BPrivate::MessageAccess::MarkReply(copy, this);

	// The sender is blocked on a slot, so the reply is handed to it directly and no looper is
	// involved. Holding the shared pointer keeps the obligation from ending, and answering
	// B_NO_REPLY, in the middle of this.
	if (std::shared_ptr<BPrivate::ReplyObligation> obligation = _Obligation()) {
		std::shared_ptr<BPrivate::ReplySlot> answer;
		if (replyToReply != NULL) {
			answer = std::make_shared<BPrivate::ReplySlot>();
			BPrivate::MessageAccess::SetWaiting(copy, answer);
		} else if (replyTo.IsValid()) {
			copy->fHasReplyTarget = true;
			copy->fReplyTarget = replyTo;
		}
		// No queue delivers this reply, so it is marked here; otherwise answering it without a
		// reply address would fail as never delivered.
		copy->fWasDelivered = true;
		// The slot takes the copy either way and deletes it if an answer was already there. From
		// here on copy may belong to another thread and must not be touched.
		if (!obligation->fSlot->Fulfill(copy))
			return B_DUPLICATE_REPLY;
		if (replyToReply == NULL)
			return B_OK;
		// Wait expects a point in time, not a duration. A replyTimeout of 1000000 at system time
		// 5000000 gives a deadline of 6000000.
		bigtime_t deadline =
			replyTimeout == B_INFINITE_TIMEOUT ? B_INFINITE_TIMEOUT : system_time() + replyTimeout;
		BMessage* answered = NULL;
		// B_OK covers a B_NO_REPLY message too, so the caller has to look at the answer's code. On
		// a timeout replyToReply keeps its old contents.
		status_t status = answer->Wait(deadline, &answered);
		if (status == B_OK) {
			*replyToReply = *answered;
			delete answered;
		}
		return status;
	}

	// Nobody is blocked on this message, so the reply goes to the given return address, or to the
	// application when the message was delivered without one. A message that was never delivered
	// has nowhere to answer to.
	BMessenger target;
	if (fHasReplyTarget)
		target = fReplyTarget;
	else if (fWasDelivered)
		target = be_app_messenger;
	else {
		delete copy;
		return B_BAD_REPLY;
	}

	status_t status;
	// On this route the copy remains ours and is deleted after sending, whatever the status.
	if (replyToReply != NULL)
		status = target.SendMessage(copy, replyToReply, B_INFINITE_TIMEOUT, replyTimeout);
	else if (replyTo.IsValid())
		status = target.SendMessage(copy, replyTo);
	else
		status = target.SendMessage(copy);
	delete copy;
	return status;
}

// #pragma mark - Flattening

ssize_t
BMessage::FlattenedSize() const
{
	// Has to match what Flatten writes byte for byte. One int32 field named "n" with one value
	// takes 20 for the header, 4 + 1 + 2 + 1 + 4 = 12 for the field and 4 + 4 = 8 for the value:
	// 40 bytes.
	size_t size = kHeaderSize;
	for (const Field& field : fFields) {
		size += 4 + 1 + 2 + field.name.size() + 4;
		for (const auto& value : field.values)
			size += 4 + value.size();
	}
	return static_cast<ssize_t>(size);
}

status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	ssize_t needed = FlattenedSize();
	// A larger buffer is fine: only the needed bytes are written, and the header states that
	// number, so a reader can tell where the message ends.
	if (size < needed)
		return B_BAD_VALUE;

	std::vector<uint8> out;
	out.reserve(static_cast<size_t>(needed));
	put32(out, kFlatMagic);
	put32(out, static_cast<uint32>(needed));
	put32(out, what);
	// The -1 for no specifier becomes 0xffffffff here and turns back into -1 when Unflatten casts
	// it.
	put32(out, static_cast<uint32>(fCurrentSpecifier));
	put32(out, static_cast<uint32>(fFields.size()));
	for (const Field& field : fFields) {
		put32(out, field.type);
		out.push_back(field.fixedSize ? 1 : 0);
		// The name length has 16 bits, low byte first, which is why _AddValue refuses names longer
		// than 0xffff.
		out.push_back(static_cast<uint8>(field.name.size()));
		out.push_back(static_cast<uint8>(field.name.size() >> 8));
		out.insert(out.end(), field.name.begin(), field.name.end());
		put32(out, static_cast<uint32>(field.values.size()));
		for (const auto& value : field.values) {
			put32(out, static_cast<uint32>(value.size()));
			out.insert(out.end(), value.begin(), value.end());
		}
	}
	std::memcpy(buffer, out.data(), out.size());
	return B_OK;
}

status_t
BMessage::Unflatten(const char* buffer)
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	// With no size given, the caller vouches for the buffer: 8 readable bytes at least, and then
	// as many as the header claims. The magic is checked before the claimed size is used.
	Reader header(reinterpret_cast<const uint8*>(buffer), 8);
	uint32 magic = 0;
	uint32 total = 0;
	header.Read32(&magic);
	header.Read32(&total);
	if (magic != kFlatMagic)
		return B_NOT_A_MESSAGE;
	return Unflatten(buffer, static_cast<ssize_t>(total));
}

status_t
BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == NULL || size < 0)
		return B_BAD_VALUE;
	// Everything is parsed into locals and moved into the message at the very end, so a refused
	// buffer leaves the message as it was.
	Reader reader(reinterpret_cast<const uint8*>(buffer), static_cast<size_t>(size));
	uint32 magic, total, command, specifier, fieldCount;
	// A buffer shorter than four bytes is reported as no message at all, while damage after the
	// magic is B_BAD_DATA.
	if (!reader.Read32(&magic) || magic != kFlatMagic)
		return B_NOT_A_MESSAGE;
	if (!reader.Read32(&total) || !reader.Read32(&command) || !reader.Read32(&specifier)
		|| !reader.Read32(&fieldCount))
		return B_BAD_DATA;
	// The buffer may be longer than the message, but not shorter than it claims to be.
	if (total < kHeaderSize || total > static_cast<size_t>(size))
		return B_BAD_DATA;
	// Nothing past the stated length is read.
	reader = Reader(reinterpret_cast<const uint8*>(buffer) + kHeaderSize, total - kHeaderSize);

	// Each field needs at least 11 bytes, so a huge count is refused before any allocation.
	if (fieldCount > reader.Remaining() / 11)
		return B_BAD_DATA;
	std::vector<Field> fields;
	fields.reserve(fieldCount);
	for (uint32 i = 0; i < fieldCount; i++) {
		Field field;
		uint8 flags;
		uint16 nameLength;
		uint32 valueCount;
		if (!reader.Read32(&field.type) || !reader.Read8(&flags) || !reader.Read16(&nameLength))
			return B_BAD_DATA;
		// An empty name could not have been added, and a flag other than 0 or 1 is not something
		// Flatten writes.
		if (nameLength == 0 || flags > 1)
			return B_BAD_DATA;
		const uint8* name = reader.Take(nameLength);
		// Names are compared with and handed out as C strings, so a zero byte inside one would
		// hide the rest of it.
		if (name == NULL || std::memchr(name, '\0', nameLength) != NULL)
			return B_BAD_DATA;
		field.name.assign(reinterpret_cast<const char*>(name), nameLength);
		field.fixedSize = flags == 1;
		// Each value needs at least the four bytes of its length, so 40 remaining bytes allow no
		// more than 10 values. That bounds the reserve below, and a count of zero is refused
		// because fields are not allowed to be empty.
		if (!reader.Read32(&valueCount) || valueCount == 0 || valueCount > reader.Remaining() / 4)
			return B_BAD_DATA;
		// _FindField returns the first match, so a second field of the same name could not be
		// reached.
		for (const Field& earlier : fields) {
			if (earlier.name == field.name)
				return B_BAD_DATA;
		}
		// Zero for types of any size; otherwise each value must have exactly this length, as the
		// typed Find calls copy that many bytes.
		size_t required = expected_size(field.type);
		field.values.reserve(valueCount);
		for (uint32 v = 0; v < valueCount; v++) {
			uint32 length;
			if (!reader.Read32(&length))
				return B_BAD_DATA;
			const uint8* data = reader.Take(length);
			if (data == NULL)
				return B_BAD_DATA;
			if (required != 0 && length != required)
				return B_BAD_DATA;
			// The first value sets the length for a fixed-size field, as it does in _AddValue.
			if (field.fixedSize && !field.values.empty() && field.values[0].size() != length)
				return B_BAD_DATA;
			// Find hands strings out as C strings.
			if (field.type == B_STRING_TYPE && (length == 0 || data[length - 1] != '\0'))
				return B_BAD_DATA;
			field.values.emplace_back(data, data + length);
		}
		fields.push_back(std::move(field));
	}
	// Bytes left inside the stated length mean that the field count and the contents disagree.
	if (reader.Remaining() != 0)
		return B_BAD_DATA;

	int32 current = static_cast<int32>(specifier);
	if (current < -1)
		return B_BAD_DATA;
	// A current specifier must point at a stored message value. With two specifiers 0 and 1 are
	// accepted and 2 is refused; -1 needs no field at all.
	if (current >= 0) {
		const Field* specifiers = NULL;
		for (const Field& field : fields) {
			if (field.name == B_SPECIFIER_ENTRY)
				specifiers = &field;
		}
		if (specifiers == NULL || specifiers->type != B_MESSAGE_TYPE
			|| static_cast<size_t>(current) >= specifiers->values.size())
			return B_BAD_DATA;
	}

	// From here on nothing is refused. The delivery state is cleared too, so a message read from
	// bytes cannot answer the sender of whatever this object held before.
	what = command;
	fFields = std::move(fields);
	fCurrentSpecifier = current;
	_ClearDelivery();
	return B_OK;
}

// #pragma mark - Specifiers

status_t
BMessage::AddSpecifier(const char* property)
{
	if (property == NULL)
		return B_BAD_VALUE;
	// The command code tells the kind of specifier. This and the other forms build a small message
	// with the property's name and leave storing it to the last overload.
	BMessage specifier(B_DIRECT_SPECIFIER);
	specifier.AddString(B_PROPERTY_ENTRY, property);
	return AddSpecifier(&specifier);
}

status_t
BMessage::AddSpecifier(const char* property, int32 index)
{
	if (property == NULL || index < 0)
		return B_BAD_VALUE;
	BMessage specifier(B_INDEX_SPECIFIER);
	specifier.AddString(B_PROPERTY_ENTRY, property);
	specifier.AddInt32("index", index);
	return AddSpecifier(&specifier);
}

status_t
BMessage::AddSpecifier(const char* property, int32 index, int32 range)
{
	// The values are stored as given: an index and a range, both zero or more.
	if (property == NULL || index < 0 || range < 0)
		return B_BAD_VALUE;
	BMessage specifier(B_RANGE_SPECIFIER);
	specifier.AddString(B_PROPERTY_ENTRY, property);
	specifier.AddInt32("index", index);
	specifier.AddInt32("range", range);
	return AddSpecifier(&specifier);
}

status_t
BMessage::AddSpecifier(const char* property, const char* name)
{
	if (property == NULL || name == NULL)
		return B_BAD_VALUE;
	BMessage specifier(B_NAME_SPECIFIER);
	specifier.AddString(B_PROPERTY_ENTRY, property);
	specifier.AddString("name", name);
	return AddSpecifier(&specifier);
}

status_t
BMessage::AddSpecifier(const BMessage* specifier)
{
	if (specifier == NULL)
		return B_BAD_VALUE;
	status_t status = AddMessage(B_SPECIFIER_ENTRY, specifier);
	if (status != B_OK)
		return status;
	// The newest specifier becomes the current one: after two have been added it is 1.
	// PopSpecifier walks back from there, so the last one added is the first to be resolved.
	fCurrentSpecifier = static_cast<int32>(_FindField(B_SPECIFIER_ENTRY)->values.size()) - 1;
	return B_OK;
}

status_t
BMessage::SetCurrentSpecifier(int32 index)
{
	const Field* field = _FindField(B_SPECIFIER_ENTRY);
	if (field == NULL || field->type != B_MESSAGE_TYPE)
		return B_BAD_SCRIPT_SYNTAX;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	// Only the position moves. The stored specifiers stay, so a popped one can be made current
	// again.
	fCurrentSpecifier = index;
	return B_OK;
}

status_t
BMessage::GetCurrentSpecifier(
	int32* index, BMessage* specifier, int32* command, const char** property) const
{
	// The index and a NULL property are set before any check, so both are defined even when the
	// message has no specifier and the call fails.
	if (index != NULL)
		*index = fCurrentSpecifier;
	if (property != NULL)
		*property = NULL;
	if (fCurrentSpecifier < 0)
		return B_BAD_SCRIPT_SYNTAX;
	// The property string must outlive this call, so it is read from a message the caller owns
	// when one is given, else from our own stored copy.
	if (specifier != NULL) {
		status_t status = FindMessage(B_SPECIFIER_ENTRY, fCurrentSpecifier, specifier);
		if (status != B_OK)
			return B_BAD_SCRIPT_SYNTAX;
		if (command != NULL)
			*command = static_cast<int32>(specifier->what);
		// The string lives inside the caller's specifier and is valid until that is changed or
		// deleted. It is NULL if the specifier has no property, and the call still returns B_OK.
		if (property != NULL)
			specifier->FindString(B_PROPERTY_ENTRY, property);
		return B_OK;
	}
	if (command != NULL || property != NULL) {
		const Field* field = _FindField(B_SPECIFIER_ENTRY);
		if (field == NULL || static_cast<size_t>(fCurrentSpecifier) >= field->values.size())
			return B_BAD_SCRIPT_SYNTAX;
		const auto& bytes = field->values[fCurrentSpecifier];
		// The code is needed only here, so the stored bytes are unflattened just for this case.
		if (command != NULL) {
			BMessage stored;
			if (stored.Unflatten(
					reinterpret_cast<const char*>(bytes.data()), static_cast<ssize_t>(bytes.size()))
				!= B_OK)
				return B_BAD_SCRIPT_SYNTAX;
			*command = static_cast<int32>(stored.what);
		}
		// Point into our own stored copy, which lives as long as the field.
		if (property != NULL)
			*property = find_flat_string(bytes, B_PROPERTY_ENTRY);
	}
	return B_OK;
}

bool
BMessage::HasSpecifiers() const
{
	return fCurrentSpecifier >= 0;
}

status_t
BMessage::PopSpecifier()
{
	if (fCurrentSpecifier < 0)
		return B_BAD_VALUE;
	// The specifier itself remains stored. Going from 0 to -1 makes HasSpecifiers() false.
	fCurrentSpecifier--;
	return B_OK;
}

// #pragma mark - Adding

status_t
BMessage::_AddValue(const char* name, type_code type, const void* data, size_t size, bool fixedSize)
{
	// Empty data is allowed with a NULL pointer, as the size says there is nothing to read. An
	// empty name is refused, since Unflatten would refuse it as well.
	if (name == NULL || name[0] == '\0' || (data == NULL && size > 0))
		return B_BAD_VALUE;
	if (std::strlen(name) > 0xffff)
		return B_NAME_TOO_LONG;
	const uint8* bytes = static_cast<const uint8*>(data);
	Field* field = _FindField(name);
	if (field != NULL) {
		// A name has one type for all its values. Adding an int32 to a string field fails and
		// leaves the field unchanged.
		if (field->type != type)
			return B_BAD_TYPE;
		// The first value added decides: its size binds the later ones, and the fixedSize argument
		// of later calls is not looked at.
		if (field->fixedSize && field->values[0].size() != size)
			return B_BAD_VALUE;
		field->values.emplace_back(bytes, bytes + size);
		return B_OK;
	}
	Field added;
	added.name = name;
	added.type = type;
	added.fixedSize = fixedSize;
	added.values.emplace_back(bytes, bytes + size);
	fFields.push_back(std::move(added));
	return B_OK;
}

status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	// The terminator is stored with the text, so FindString can hand out the stored bytes
	// directly. An empty string takes one byte.
	return _AddValue(name, B_STRING_TYPE, string, std::strlen(string) + 1, false);
}

// The value is stored as its bytes in memory and marked as fixed-size. The C type must have the
// size that expected_size gives for the type code, or the message could not be unflattened again.
#define VESK_ADD_FIXED(method, ctype, typeCode)                                                    \
	status_t BMessage::method(const char* name, ctype value)                                       \
	{                                                                                              \
		return _AddValue(name, typeCode, &value, sizeof(value), true);                             \
	}

VESK_ADD_FIXED(AddRect, BRect, B_RECT_TYPE)
VESK_ADD_FIXED(AddPoint, BPoint, B_POINT_TYPE)
VESK_ADD_FIXED(AddInt8, int8, B_INT8_TYPE)
VESK_ADD_FIXED(AddUInt8, uint8, B_UINT8_TYPE)
VESK_ADD_FIXED(AddInt16, int16, B_INT16_TYPE)
VESK_ADD_FIXED(AddUInt16, uint16, B_UINT16_TYPE)
VESK_ADD_FIXED(AddInt32, int32, B_INT32_TYPE)
VESK_ADD_FIXED(AddUInt32, uint32, B_UINT32_TYPE)
VESK_ADD_FIXED(AddInt64, int64, B_INT64_TYPE)
VESK_ADD_FIXED(AddUInt64, uint64, B_UINT64_TYPE)
VESK_ADD_FIXED(AddFloat, float, B_FLOAT_TYPE)
VESK_ADD_FIXED(AddDouble, double, B_DOUBLE_TYPE)

#undef VESK_ADD_FIXED

status_t
BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte of 0 or 1, so the form does not depend on the size of the compiler's
	// bool.
	uint8 byte = value ? 1 : 0;
	return _AddValue(name, B_BOOL_TYPE, &byte, 1, true);
}

status_t
BMessage::AddPointer(const char* name, const void* pointer)
{
	// Stores the address itself, not what it points to. The message neither owns nor keeps alive
	// the object behind it.
	return _AddValue(name, B_POINTER_TYPE, &pointer, sizeof(pointer), true);
}

status_t
BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	MessengerData data = messenger_data(messenger);
	return _AddValue(name, B_MESSENGER_TYPE, &data, sizeof(data), true);
}

status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	// The nested message is stored as its flat bytes. Later changes to the original do not show up
	// here, and its delivery state is left behind.
	std::vector<char> flat;
	status_t status = flatten_message(message, &flat);
	if (status != B_OK)
		return status;
	return _AddValue(name, B_MESSAGE_TYPE, flat.data(), flat.size(), false);
}

status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 count)
{
	// B_ANY_TYPE stands for any type in lookups, so a field of that type could not be told apart
	// from a request without a type.
	if (numBytes < 0 || count < 1 || type == B_ANY_TYPE)
		return B_BAD_VALUE;
	if (check_raw_value(type, data, numBytes) != B_OK)
		return B_BAD_VALUE;
	return _AddValue(name, type, data, static_cast<size_t>(numBytes), isFixedSize);
}

// #pragma mark - Removing

status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (name == NULL || index < 0)
		return B_BAD_VALUE;
	for (size_t i = 0; i < fFields.size(); i++) {
		Field& field = fFields[i];
		if (field.name != name)
			continue;
		if (static_cast<size_t>(index) >= field.values.size())
			return B_BAD_INDEX;
		// Later values move down by one, so to remove all values by index, take index 0 repeatedly
		// or go from the end.
		field.values.erase(field.values.begin() + index);
		if (field.values.empty())
			fFields.erase(fFields.begin() + static_cast<ptrdiff_t>(i));
		// Keeps the position on the same specifier when an earlier one goes: with three stored and
		// 2 current, removing index 0 makes it 1. Removing the current one steps back to the one
		// before it, or to -1 if it was the first.
		if (std::strcmp(name, B_SPECIFIER_ENTRY) == 0 && fCurrentSpecifier >= index)
			fCurrentSpecifier--;
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

status_t
BMessage::RemoveName(const char* name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	for (size_t i = 0; i < fFields.size(); i++) {
		if (fFields[i].name == name) {
			fFields.erase(fFields.begin() + static_cast<ptrdiff_t>(i));
			// With the whole field gone, no position can be valid.
			if (std::strcmp(name, B_SPECIFIER_ENTRY) == 0)
				fCurrentSpecifier = -1;
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t
BMessage::MakeEmpty()
{
	// The command code and the delivery state are kept, so an emptied message can still be
	// answered.
	fFields.clear();
	fCurrentSpecifier = -1;
	return B_OK;
}

// #pragma mark - Finding

status_t
BMessage::_FindValue(
	const char* name, type_code type, int32 index, const void** data, size_t* size) const
{
	*data = NULL;
	*size = 0;
	if (name == NULL)
		return B_BAD_VALUE;
	if (index < 0)
		return B_BAD_INDEX;
	const Field* field = _FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	// A present name with another type is B_BAD_TYPE, not B_NAME_NOT_FOUND, so callers can tell a
	// missing field from a mismatch. B_ANY_TYPE skips the test.
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	// The result points at the stored bytes without copying them, so it ends when this value is
	// replaced or removed or the message goes away.
	const auto& value = field->values[index];
	*data = value.data();
	*size = value.size();
	return B_OK;
}

// Copies a value of known size out of the stored bytes. On failure the output becomes a default T,
// not the caller's earlier value, so a preset default does not survive a missing field; the Get
// calls are there for that.
template <typename T>
status_t
BMessage::_FindFixed(const char* name, type_code type, int32 index, T* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindValue(name, type, index, &data, &size);
	// The size is compared as well as the type before copying, so a value of another length gives
	// B_BAD_DATA and not a partial read.
	if (status != B_OK || size != sizeof(T)) {
		*value = T();
		return status != B_OK ? status : B_BAD_DATA;
	}
	std::memcpy(value, data, sizeof(T));
	return B_OK;
}

status_t
BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	// The string belongs to the message. It is NULL on failure, so the output is defined even if
	// the status is ignored.
	status_t status = _FindValue(name, B_STRING_TYPE, index, &data, &size);
	*string = status == B_OK ? static_cast<const char*>(data) : NULL;
	return status;
}

// Each use makes two overloads, and the one without an index reads the first value.
#define VESK_FIND_FIXED(method, ctype, typeCode)                                                   \
	status_t BMessage::method(const char* name, ctype* value) const                                \
	{                                                                                              \
		return _FindFixed(name, typeCode, 0, value);                                               \
	}                                                                                              \
	status_t BMessage::method(const char* name, int32 index, ctype* value) const                   \
	{                                                                                              \
		return _FindFixed(name, typeCode, index, value);                                           \
	}

VESK_FIND_FIXED(FindRect, BRect, B_RECT_TYPE)
VESK_FIND_FIXED(FindPoint, BPoint, B_POINT_TYPE)
VESK_FIND_FIXED(FindInt8, int8, B_INT8_TYPE)
VESK_FIND_FIXED(FindUInt8, uint8, B_UINT8_TYPE)
VESK_FIND_FIXED(FindInt16, int16, B_INT16_TYPE)
VESK_FIND_FIXED(FindUInt16, uint16, B_UINT16_TYPE)
VESK_FIND_FIXED(FindInt32, int32, B_INT32_TYPE)
VESK_FIND_FIXED(FindUInt32, uint32, B_UINT32_TYPE)
VESK_FIND_FIXED(FindInt64, int64, B_INT64_TYPE)
VESK_FIND_FIXED(FindUInt64, uint64, B_UINT64_TYPE)
VESK_FIND_FIXED(FindFloat, float, B_FLOAT_TYPE)
VESK_FIND_FIXED(FindDouble, double, B_DOUBLE_TYPE)
VESK_FIND_FIXED(FindPointer, void*, B_POINTER_TYPE)

#undef VESK_FIND_FIXED

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	uint8 byte = 0;
	// Read as a byte and then tested, so any nonzero byte counts as true without being copied into
	// a bool.
	status_t status = _FindFixed(name, B_BOOL_TYPE, index, &byte);
	*value = status == B_OK && byte != 0;
	return status;
}

status_t
BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

status_t
BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == NULL)
		return B_BAD_VALUE;
	MessengerData data = { BPrivate::kNoToken, BPrivate::kNoToken, -1 };
	status_t status = _FindFixed(name, B_MESSENGER_TYPE, index, &data);
	// _FindFixed leaves zeros on failure, so the values for no target are put back before the
	// messenger is set.
	if (status != B_OK)
		data = { BPrivate::kNoToken, BPrivate::kNoToken, -1 };
	messenger->_SetTo(data.looper, data.handler, data.team);
	return status;
}

status_t
BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _FindValue(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Unflattened into a local first, so the caller's message is unchanged when the field is
	// missing or damaged. The result starts with clean delivery state and is independent of the
	// stored bytes.
	BMessage found;
	status = found.Unflatten(static_cast<const char*>(data), static_cast<ssize_t>(size));
	if (status != B_OK)
		return status;
	*message = found;
	return B_OK;
}

status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t
BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	// Stays 0 when nothing is found, so numBytes is defined on failure too.
	size_t size = 0;
	status_t status = _FindValue(name, type, index, data, &size);
	if (numBytes != NULL)
		*numBytes = static_cast<ssize_t>(size);
	return status;
}

// #pragma mark - Replacing

status_t
BMessage::_ReplaceValue(
	const char* name, type_code type, int32 index, const void* data, size_t size)
{
	if (name == NULL || (data == NULL && size > 0))
		return B_BAD_VALUE;
	if (index < 0)
		return B_BAD_INDEX;
	// Replacing does not create: a missing field is B_NAME_NOT_FOUND, and an index past the end is
	// refused, not appended.
	Field* field = _FindField(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	// Holds for a field with a single value too: the size of a fixed-size field cannot change by
	// replacing.
	if (field->fixedSize && field->values[0].size() != size)
		return B_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(data);
	// The buffer is overwritten or reallocated, so pointers that Find gave out for this value
	// should not be used afterwards.
	field->values[index].assign(bytes, bytes + size);
	return B_OK;
}

// As with the Find calls, the form without an index works on the first value.
#define VESK_REPLACE_FIXED(method, ctype, typeCode)                                                \
	status_t BMessage::method(const char* name, ctype value)                                       \
	{                                                                                              \
		return _ReplaceValue(name, typeCode, 0, &value, sizeof(value));                            \
	}                                                                                              \
	status_t BMessage::method(const char* name, int32 index, ctype value)                          \
	{                                                                                              \
		return _ReplaceValue(name, typeCode, index, &value, sizeof(value));                        \
	}

VESK_REPLACE_FIXED(ReplaceRect, BRect, B_RECT_TYPE)
VESK_REPLACE_FIXED(ReplacePoint, BPoint, B_POINT_TYPE)
VESK_REPLACE_FIXED(ReplaceInt8, int8, B_INT8_TYPE)
VESK_REPLACE_FIXED(ReplaceInt16, int16, B_INT16_TYPE)
VESK_REPLACE_FIXED(ReplaceInt32, int32, B_INT32_TYPE)
VESK_REPLACE_FIXED(ReplaceUInt32, uint32, B_UINT32_TYPE)
VESK_REPLACE_FIXED(ReplaceInt64, int64, B_INT64_TYPE)
VESK_REPLACE_FIXED(ReplaceFloat, float, B_FLOAT_TYPE)
VESK_REPLACE_FIXED(ReplaceDouble, double, B_DOUBLE_TYPE)

#undef VESK_REPLACE_FIXED

status_t
BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	// A string may get longer or shorter, because string fields added through AddString are not
	// fixed-size.
	return _ReplaceValue(name, B_STRING_TYPE, index, string, std::strlen(string) + 1);
}

status_t
BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	uint8 byte = value ? 1 : 0;
	return _ReplaceValue(name, B_BOOL_TYPE, index, &byte, 1);
}

status_t
BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t
BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	return _ReplaceValue(name, B_POINTER_TYPE, index, &pointer, sizeof(pointer));
}

status_t
BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
	return ReplaceMessenger(name, 0, messenger);
}

status_t
BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
	MessengerData data = messenger_data(messenger);
	return _ReplaceValue(name, B_MESSENGER_TYPE, index, &data, sizeof(data));
}

status_t
BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	// The new message is flattened before the field is looked up, so a NULL message gives
	// B_BAD_VALUE even when the field is missing.
	std::vector<char> flat;
	status_t status = flatten_message(message, &flat);
	if (status != B_OK)
		return status;
	return _ReplaceValue(name, B_MESSAGE_TYPE, index, flat.data(), flat.size());
}

status_t
BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t
BMessage::ReplaceData(
	const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
	if (numBytes < 0)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	// The check uses the field's own type, so passing B_ANY_TYPE cannot put an unterminated string
	// or a value of the wrong size into a typed field.
	type_code actual = field != NULL ? field->type : type;
	if (check_raw_value(actual, data, numBytes) != B_OK)
		return B_BAD_VALUE;
	return _ReplaceValue(name, type, index, data, static_cast<size_t>(numBytes));
}

// #pragma mark - Presence and value forms

bool
BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const void* data;
	size_t size;
	// Runs the same lookup as Find and drops the result, so a field of another type or an index
	// past the end counts as absent.
	return _FindValue(name, type, index, &data, &size) == B_OK;
}

#define VESK_HAS(method, typeCode)                                                                 \
	bool BMessage::method(const char* name, int32 index) const                                     \
	{                                                                                              \
		return HasData(name, typeCode, index);                                                     \
	}

VESK_HAS(HasRect, B_RECT_TYPE)
VESK_HAS(HasPoint, B_POINT_TYPE)
VESK_HAS(HasString, B_STRING_TYPE)
VESK_HAS(HasInt8, B_INT8_TYPE)
VESK_HAS(HasInt16, B_INT16_TYPE)
VESK_HAS(HasInt32, B_INT32_TYPE)
VESK_HAS(HasInt64, B_INT64_TYPE)
VESK_HAS(HasBool, B_BOOL_TYPE)
VESK_HAS(HasFloat, B_FLOAT_TYPE)
VESK_HAS(HasDouble, B_DOUBLE_TYPE)
VESK_HAS(HasPointer, B_POINTER_TYPE)
VESK_HAS(HasMessenger, B_MESSENGER_TYPE)
VESK_HAS(HasMessage, B_MESSAGE_TYPE)

#undef VESK_HAS

#define VESK_FIND_VALUE(method, ctype)                                                             \
	ctype BMessage::method(const char* name, int32 index) const                                    \
	{                                                                                              \
		ctype value {};                                                                            \
		method(name, index, &value);                                                               \
		return value;                                                                              \
	}

VESK_FIND_VALUE(FindRect, BRect)
VESK_FIND_VALUE(FindPoint, BPoint)
VESK_FIND_VALUE(FindString, const char*)
VESK_FIND_VALUE(FindInt8, int8)
VESK_FIND_VALUE(FindInt16, int16)
VESK_FIND_VALUE(FindInt32, int32)
VESK_FIND_VALUE(FindInt64, int64)
VESK_FIND_VALUE(FindBool, bool)
VESK_FIND_VALUE(FindFloat, float)
VESK_FIND_VALUE(FindDouble, double)

#undef VESK_FIND_VALUE

const char*
BMessage::GetString(const char* name, const char* defaultValue) const
{
	const char* string = NULL;
	// The default is returned for a missing name and for a field of another type alike. A found
	// string still belongs to the message.
	return FindString(name, 0, &string) == B_OK ? string : defaultValue;
}

// Reads the first value only. The local is left unset because every finder used here writes it
// before it returns B_OK, and it is read only then.
#define VESK_GET_VALUE(method, ctype, finder)                                                      \
	ctype BMessage::method(const char* name, ctype defaultValue) const                             \
	{                                                                                              \
		ctype value;                                                                               \
		return finder(name, 0, &value) == B_OK ? value : defaultValue;                             \
	}

VESK_GET_VALUE(GetInt32, int32, FindInt32)
VESK_GET_VALUE(GetInt64, int64, FindInt64)
VESK_GET_VALUE(GetBool, bool, FindBool)
VESK_GET_VALUE(GetFloat, float, FindFloat)

#undef VESK_GET_VALUE

void*
BMessage::GetPointer(const char* name, const void* defaultValue) const
{
	void* value;
	return FindPointer(name, 0, &value) == B_OK ? value : const_cast<void*>(defaultValue);
}

// #pragma mark - Printing

void
BMessage::PrintToStream() const
{
	_PrintTo(0);
	// Flushed so the dump appears at once and keeps its order with output that bypasses stdio.
	std::fflush(stdout);
}

void
BMessage::_PrintTo(int indent) const
{
	std::string pad(static_cast<size_t>(indent) * 4, ' ');
	// A code is shown as text only if all four characters are printable. A real dot looks the same
	// as an unprintable byte here, so a code containing one is shown as a number.
	if (what >= 0x20202020 && type_to_string(what).find('.') == std::string::npos)
		std::printf("%sBMessage('%s') {\n", pad.c_str(), type_to_string(what).c_str());
	else
		std::printf("%sBMessage(0x%" PRIx32 ") {\n", pad.c_str(), what);
	for (const Field& field : fFields) {
		for (size_t i = 0; i < field.values.size(); i++) {
			const auto& value = field.values[i];
			const void* data = value.data();
			std::printf("%s    %s[%zu], type='%s': ", pad.c_str(), field.name.c_str(), i,
				type_to_string(field.type).c_str());
			switch (field.type) {
				case B_STRING_TYPE:
					std::printf("\"%s\"\n", static_cast<const char*>(data));
					break;
				case B_INT8_TYPE:
					std::printf("%d\n", *static_cast<const int8*>(data));
					break;
				case B_INT16_TYPE:
					std::printf("%d\n", *static_cast<const int16*>(data));
					break;
				case B_INT32_TYPE: {
					int32 number;
					// Copied out because the stored bytes are plain bytes, not an int32 object.
					std::memcpy(&number, data, 4);
					// Shown in decimal and in hex, so -1 prints as "-1 (0xffffffff)" and a code
					// stored as a number can be recognised.
					std::printf(
						"%" PRId32 " (0x%" PRIx32 ")\n", number, static_cast<uint32>(number));
					break;
				}
				case B_INT64_TYPE: {
					int64 number;
					std::memcpy(&number, data, 8);
					std::printf("%" PRId64 "\n", number);
					break;
				}
				case B_BOOL_TYPE:
					std::printf("%s\n", *static_cast<const uint8*>(data) ? "true" : "false");
					break;
				case B_FLOAT_TYPE: {
					float number;
					std::memcpy(&number, data, 4);
					std::printf("%g\n", number);
					break;
				}
				case B_DOUBLE_TYPE: {
					double number;
					std::memcpy(&number, data, 8);
					std::printf("%g\n", number);
					break;
				}
				case B_POINTER_TYPE: {
					void* pointer;
					std::memcpy(&pointer, data, sizeof(pointer));
					std::printf("%p\n", pointer);
					break;
				}
				case B_RECT_TYPE: {
					BRect rect;
					std::memcpy(&rect, data, sizeof(rect));
					std::printf("BRect(%.1f, %.1f, %.1f, %.1f)\n", rect.left, rect.top, rect.right,
						rect.bottom);
					break;
				}
				case B_POINT_TYPE: {
					BPoint point;
					std::memcpy(&point, data, sizeof(point));
					std::printf("BPoint(%.1f, %.1f)\n", point.x, point.y);
					break;
				}
				case B_MESSAGE_TYPE: {
					// The nested message is rebuilt from its bytes and printed two levels deeper,
					// which is eight more spaces. If it cannot be read, only the line break
					// appears.
					BMessage nested;
					std::printf("\n");
					if (nested.Unflatten(
							static_cast<const char*>(data), static_cast<ssize_t>(value.size()))
						== B_OK)
						nested._PrintTo(indent + 2);
					break;
				}
				// Types without a case of their own, such as the unsigned integers and messengers,
				// show just their size.
				default:
					std::printf("%zu bytes\n", value.size());
					break;
			}
		}
	}
	std::printf("%s}\n", pad.c_str());
}

// #pragma mark - Private helpers

namespace BPrivate {

bool
ReplySlot::Fulfill(BMessage* reply)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		// The first answer wins. The slot takes the reply in either case: a late one is deleted
		// here and the caller gets false, so callers must not delete it themselves.
		if (!fAnswered) {
			fAnswered = true;
			fReply = reply;
			reply = NULL;
		}
	}
	// Woken after the lock is released, so the waiting thread does not run straight into a held
	// mutex.
	fDone.notify_all();
	if (reply != NULL) {
		delete reply;
		return false;
	}
	return true;
}

bool
ReplySlot::IsDone()
{
	std::lock_guard<std::mutex> guard(fLock);
	// Stays true after Wait has taken the reply out, so a second answer is still refused.
	return fAnswered;
}

status_t
ReplySlot::Wait(bigtime_t deadline, BMessage** reply)
{
	std::unique_lock<std::mutex> lock(fLock);
	// Both parts are needed: fAnswered remains set after the reply has been taken, and without the
	// pointer test a second Wait would return B_OK with NULL.
	auto answered = [this] { return fAnswered && fReply != NULL; };
	if (deadline == B_INFINITE_TIMEOUT) {
		fDone.wait(lock, answered);
	} else {
		// The deadline is read as microseconds on the steady clock, so changes to the wall clock
		// do not shorten or stretch the wait.
		auto when = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline));
		// The condition is tested once more when time runs out, so an answer that arrives right at
		// the deadline is still delivered.
		if (!fDone.wait_until(lock, when, answered))
			return B_TIMED_OUT;
	}
	*reply = fReply;
	// Ownership passes to the caller, who deletes the reply.
	fReply = NULL;
	return B_OK;
}

ReplyObligation::~ReplyObligation()
{
	// The last owner is going away without an answer, for instance because a queued message was
	// drained. If another thread answers between the test and the call, Fulfill keeps the first
	// reply and deletes this one.
	if (!fSlot->IsDone()) {
		fSlot->Fulfill(new BMessage(B_NO_REPLY));
	}
}

void
MessageAccess::MarkReply(BMessage* reply, const BMessage* original)
{
	reply->fIsReply = true;
	// The reply carries a copy, because the original may be deleted as soon as its dispatch ends,
	// long before the reply is read.
	auto previous = std::make_shared<BMessage>(*original);
	// The copy must not keep the sender waiting, nor chain every earlier reply.
	previous->fObligation.reset();
	previous->fWeakObligation.reset();
	previous->fPrevious.reset();
	reply->fPrevious = previous;
}

} // namespace BPrivate
