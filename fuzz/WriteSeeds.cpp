// Writes the committed seed corpora of the fuzz targets with the project's own encoders, so the
// seeds say what our code says and change with it:
//   HandlePacket    version-3 server packets, laid out by the fake login server's builders;
//   MessageFields   a message type and a typed text, as the client's message builders write them;
//   PeerStream      a piece-size byte and direct-connection units written by VeskPeerPacket;
//   PeerChannel     such units in pieces for four connections, each piece behind a byte naming
//                   its connection and length;
//   ServerRecords   DNS-SD announcements, withdrawals and addresses as the daemon reports them;
//   ClientPacket    version-4 client packets in clear, as the client's builders write them;
//   ServerDatagrams runs of such packets, each behind a byte naming its sender (0 to 2: the users
//                   1001 to 1003 on line, 3 and 4: strangers) and a length byte.
// Each seed is named after what it exercises. Rerun after a codec change, from the repository:
//   cmake --build <build dir> --target write_seeds && <build dir>/tests/write_seeds fuzz/seeds
// then look at `git status fuzz/seeds` and commit what changed.

#include "FakeLoginServer.h"
#include "VeskPacket.h"
#include "VeskPeerPacket.h"
#include "VeskTextConversion.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

typedef std::vector<uint8> Bytes;

const uint32 kOwnUin = 4711;
const uint32 kSender = 1001;

struct Seed {
	std::string name;
	Bytes bytes;
};

void
append(Bytes& to, const Bytes& more)
{
	to.insert(to.end(), more.begin(), more.end());
}

Bytes
bytes_of(const VeskPacket& packet)
{
	unsigned size = 0;
	const uint8* data = packet.DataBlock(0, &size);
	return data != NULL ? Bytes(data, data + size) : Bytes();
}

// Network text (Windows code page, CR LF) from UTF-8, as the client converts before sending.
std::string
network_text(const char* utf8)
{
	char* converted = strdupToWin(utf8);
	if (converted == NULL) {
		fprintf(stderr, "write_seeds: out of memory\n");
		exit(1);
	}
	std::string text = converted;
	free(converted);
	return text;
}

std::string
fields(const std::vector<std::string>& parts)
{
	std::string text;
	for (size_t i = 0; i < parts.size(); i++) {
		if (i > 0)
			text += kFieldSeparator;
		text += parts[i];
	}
	return text;
}

// A typed message as the client lays it out: recipient at 20, then type, counted text and NUL.
struct TypedMessage {
	std::string name;
	VeskPacket packet;

	int16
	Type() const
	{
		return static_cast<int16>(packet.ReadUInt16(24));
	}

	// From the type on: what follows the sender in a relayed message.
	Bytes
	FromType() const
	{
		Bytes all = bytes_of(packet);
		return Bytes(all.begin() + 24, all.end());
	}

	// The type, then the text without its NUL: the input of the MessageFields target.
	Bytes
	TypeAndText() const
	{
		Bytes seed = FromType();
		seed.erase(seed.begin() + 2, seed.begin() + 4); // the length
		seed.pop_back(); // the NUL
		return seed;
	}
};

std::vector<TypedMessage>
typed_messages()
{
	std::vector<TypedMessage> messages(9);
	int32 sequence = 1;
	messages[0].name = "text";
	messages[0].packet.CreateMessagePacket(
		kOwnUin, kSender, network_text("hello\nthere \xC3\xA9").c_str(), sequence++);
	messages[1].name = "url";
	messages[1].packet.CreateUrlPacket(
		kOwnUin, kSender, "http://example.org/", "Look ", sequence++);
	// Nick, first, last, e-mail, whether the sender lets others add them, reason: the fields
	// VeskServer::RequestToAdd joins.
	messages[2].name = "auth_request";
	messages[2].packet.CreateNewUserPacket(kOwnUin, kSender,
		fields({ "nick", "first", "last", "e@x", "1", "please" }).c_str(), ICQ_MSG_AUTH_REQUEST,
		sequence++);
	messages[3].name = "auth_denied";
	messages[3].packet.CreateNewUserPacket(
		kOwnUin, kSender, network_text("no thanks").c_str(), ICQ_MSG_AUTH_DENIED, sequence++);
	messages[4].name = "auth_granted";
	messages[4].packet.CreateNewUserPacket(kOwnUin, kSender, "", ICQ_MSG_AUTH_GRANTED, sequence++);
	// Our client announces an addition with an empty text; the server relays the adder's
	// details, which no client code of ours writes.
	messages[5].name = "added";
	messages[5].packet.CreateNewUserPacket(kOwnUin, kSender,
		fields({ "nick", "first", "last", "e@x", "0" }).c_str(), ICQ_MSG_ADDED, sequence++);
	// A type with flags in the high byte, which no known type matches.
	messages[6].name = "flags";
	messages[6].packet.CreateNewUserPacket(
		kOwnUin, kSender, "high byte set", static_cast<int16>(0x8001), sequence++);
	// Text beyond the code page: the UTF-8 mark, once for the whole text of a URL.
	messages[7].name = "text_marked";
	messages[7].packet.CreateMessagePacket(kOwnUin, kSender,
		network_text("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xBD\xA0\xE5\xA5\xBD "
					 "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")
			.c_str(),
		sequence++);
	std::vector<std::string> url = fieldsToWin(
		{ "\xD0\xA1\xD0\xBC\xD0\xBE\xD1\x82\xD1\x80\xD0\xB8", "http://example.org/\xC3\xA9" });
	messages[8].name = "url_marked";
	messages[8].packet.CreateUrlPacket(
		kOwnUin, kSender, url[1].c_str(), url[0].c_str(), sequence++);
	return messages;
}

// The body of a message relayed or stored by the server: sender, then the client's fields from
// the type on, as the fake login server relays CLIENT_MESSAGE.
Bytes
relayed_body(const TypedMessage& message, bool stored)
{
	Bytes body;
	FakeLoginServer::Put32(body, kSender);
	if (stored) {
		// A stored message carries when it was sent: year, month, day, hour, minute.
		FakeLoginServer::Put16(body, 2001);
		body.insert(body.end(), { 6, 15, 20, 30 });
	}
	append(body, message.FromType());
	return body;
}

// Packets inside a multi-packet, each behind its uint16 length; the fake server has no builder.
Bytes
multi_body(const std::vector<Bytes>& packets)
{
	Bytes body;
	body.push_back(static_cast<uint8>(packets.size()));
	for (const Bytes& packet : packets) {
		FakeLoginServer::Put16(body, static_cast<uint16>(packet.size()));
		append(body, packet);
	}
	return body;
}

std::vector<Seed>
handle_packet_seeds(const std::vector<TypedMessage>& messages)
{
	using Server = FakeLoginServer;
	std::vector<Seed> seeds;
	uint16 sequence = 1;
	auto add = [&](const char* name, uint16 command, const Bytes& body = {}) {
		seeds.push_back({ name, Server::MakePacket(command, sequence++, body) });
	};

	add("ack", SERVER_ACK);
	add("login_reply", SERVER_LOGIN_REPLY);
	add("login_failed", SERVER_LOGIN_FAILED);
	add("go_away", SERVER_GO_AWAY);

	// As FakeLoginServer::UserOnline lays it out, which sends at once and so cannot be used
	// here: UIN, zero, TCP port, zero, address, connection flag, status, zero.
	Bytes online;
	Server::Put32(online, kSender);
	Server::Put32(online, 0);
	Server::Put16(online, 4001);
	Server::Put16(online, 0);
	online.insert(online.end(), { 10, 0, 0, 5 });
	online.push_back(4);
	Server::Put16(online, 0);
	Server::Put16(online, 0);
	add("online", SERVER_USER_ONLINE, online);

	Bytes offline;
	Server::Put32(offline, kSender);
	add("offline", SERVER_USER_OFFLINE, offline);

	Bytes status;
	Server::Put32(status, kSender);
	Server::Put16(status, 0x20);
	add("status", SERVER_STATUS_UPDATE, status);

	Bytes found;
	Server::Put32(found, kSender);
	for (const char* field : { "nick", "first", "last", "mail" })
		Server::PutString(found, field);
	found.push_back(1); // authorisation needed
	add("found", SERVER_USER_FOUND, found);
	add("search_done", SERVER_SEARCH_DONE);

	add("receive", SERVER_RECEIVE_MESSAGE, relayed_body(messages[1], true));
	add("all_sent", SERVER_ALL_MSG_SENT);
	add("try_again", SERVER_TRY_AGAIN);

	// A status update, and a multi-packet holding one more, nested.
	Bytes statusPacket = Server::MakePacket(SERVER_STATUS_UPDATE, 7, status);
	Bytes inner = Server::MakePacket(SERVER_MULTI_PACKET, 0, multi_body({ statusPacket }));
	add("multi", SERVER_MULTI_PACKET, multi_body({ statusPacket, inner }));

	add("silent", SERVER_SILENT_540);
	add("unknown", 0x0300, Bytes(8, 0));

	for (const TypedMessage& message : messages)
		add(("instant_" + message.name).c_str(), SERVER_INSTANT_MESSAGE,
			relayed_body(message, false));
	return seeds;
}

std::vector<Seed>
message_fields_seeds(const std::vector<TypedMessage>& messages)
{
	std::vector<Seed> seeds;
	for (const TypedMessage& message : messages)
		seeds.push_back({ message.name, message.TypeAndText() });
	return seeds;
}

// The first byte picks the piece size the fuzz target feeds the stream in: byte % 64 + 1.
std::vector<Seed>
peer_stream_seeds()
{
	const uint32 uin = 1234;
	const int32 ip = static_cast<int32>(inet_addr("192.168.1.20"));
	const uint16 port = 5000;
	const uint8 flag = 4;
	const uint8 whole = 63; // pieces of 64 bytes
	const uint8 bytewise = 0;

	Bytes init = VeskPeerPacket::Frame(VeskPeerPacket::ChannelInit(uin, ip, port));
	Bytes message = VeskPeerPacket::Frame(VeskPeerPacket::Packet(
		uin, ip, port, PEER_MESSAGE, ICQ_MSG_TEXT, 0x10, flag, -1, "hello there"));
	Bytes ack = VeskPeerPacket::Frame(
		VeskPeerPacket::Packet(uin, ip, port, PEER_ACK, ICQ_MSG_TEXT, 0, flag, -1, NULL));
	Bytes url = VeskPeerPacket::Frame(VeskPeerPacket::Packet(
		uin, ip, port, PEER_MESSAGE, ICQ_MSG_URL, 0x10, flag, -2, "desc\xFEhttp://x"));

	std::vector<Seed> seeds;
	auto add = [&](const char* name, uint8 piece, std::vector<Bytes> parts) {
		Bytes seed(1, piece);
		for (const Bytes& part : parts)
			append(seed, part);
		seeds.push_back({ name, seed });
	};
	add("channel_init", whole, { init });
	add("init_message_ack", bytewise, { init, message, ack });
	add("message_bytewise", bytewise, { message });
	add("url_type", 5, { url });
	// The stream ends inside a unit: the reader must wait, not read past what it has.
	add("stopped_mid_unit", whole, { Bytes(message.begin(), message.begin() + 20) });
	// A length word beyond the bound a reader accepts; no codec writes one.
	Bytes beyond;
	FakeLoginServer::Put16(beyond, 0xFFFF);
	beyond.insert(beyond.end(), { 1, 2, 3 });
	add("length_beyond_bound", whole, { beyond });
	return seeds;
}

std::vector<Seed>
client_packet_seeds()
{
	const uint32 uin = 1234;
	const uint32 uins[3] = { 1001, 1002, 1003 };
	std::vector<Seed> seeds;
	auto add = [&](const char* name, const VeskPacket& packet) {
		seeds.push_back({ name, bytes_of(packet) });
	};
	VeskPacket packet;
	packet.CreateLoginPacket(
		uin, "secret", 5000, static_cast<int32>(inet_addr("192.168.1.20")), 0x100, 0);
	add("login", packet);
	packet.CreateLoginPacket(uin, "", 5000, 0, 0, 0);
	add("login_empty_password", packet);
	packet.CreateMessagePacket(1001, uin, "hello there", 3);
	add("message", packet);
	packet.CreateUrlPacket(1001, uin, "http://x/", "look", 4);
	add("url", packet);
	packet.CreateNewUserPacket(1001, uin,
		"A\xFE"
		"B\xFE"
		"C\xFE"
		"d@x\xFE"
		"1\xFEwhy",
		ICQ_MSG_AUTH_REQUEST, 5);
	add("auth_request", packet);
	packet.CreateContactPacket(3, uins, uin, 6);
	add("contact_list", packet);
	packet.CreateSearchUserPacket("nick", "", "last", "e@x", uin, 7, 8);
	add("search_user", packet);
	packet.CreateSearchUINPacket(1001, uin, 8, 9);
	add("search_uin", packet);
	packet.CreateStatusPacket(1, uin, 10);
	add("status", packet);
	packet.CreateLogoutPacket(uin, 11);
	add("logout", packet);
	return seeds;
}

std::vector<Seed>
server_datagram_seeds()
{
	const uint32 uins[3] = { 1001, 1002, 1003 };
	std::vector<Seed> seeds;
	Bytes run;
	auto datagram = [&](uint8 sender, const VeskPacket& packet) {
		Bytes bytes = bytes_of(packet);
		run.push_back(sender);
		run.push_back(static_cast<uint8>(bytes.size()));
		append(run, bytes);
	};
	auto add = [&](const char* name) {
		seeds.push_back({ name, run });
		run.clear();
	};
	VeskPacket packet;
	packet.CreateContactPacket(2, uins + 1, 1001, 1);
	datagram(0, packet);
	packet.CreateStatusPacket(1, 1002, 1);
	datagram(1, packet);
	packet.CreateMessagePacket(1003, 1001, "hello there", 2);
	datagram(0, packet);
	packet.CreateCommandPacket(CLIENT_ACK, 1003, 0);
	datagram(2, packet);
	add("presence_and_relay");

	packet.CreateNewUserPacket(1001, 1002, "", ICQ_MSG_AUTH_GRANTED, 1);
	datagram(1, packet);
	packet.CreateNewUserPacket(1003, 1001, "", ICQ_MSG_ADDED, 1);
	datagram(0, packet);
	packet.CreateAddContactPacket(1003, 1001, 2);
	datagram(0x80, packet);
	packet.CreateSearchUserPacket("nick", "", "", "", 1003, 7, 1);
	datagram(2, packet);
	packet.CreateSearchUINPacket(1002, 1003, 8, 2);
	datagram(2, packet);
	add("authorisation_and_searches");

	packet.CreateStatusPacket(1, 1001, static_cast<int32>(0xFFFFFFF0));
	datagram(0, packet);
	packet.CreateMessagePacket(1002, 1001, "after the jump", 1);
	datagram(0, packet);
	packet.CreateMessagePacket(1002, 1001, "after the jump", 1);
	datagram(0, packet);
	packet.CreateLogoutPacket(1002, 2);
	datagram(0x81, packet);
	packet.CreateMessagePacket(1002, 1001, "to one off line", 2);
	datagram(0, packet);
	add("repeats_jump_and_logout");

	packet.CreateLoginPacket(1002, "guess", 5000, static_cast<int32>(inet_addr("127.0.0.4")), 0, 0);
	datagram(3, packet);
	datagram(3, packet);
	packet.CreateMessagePacket(1001, 4711, "from nobody", 1);
	datagram(4, packet);
	add("strangers");
	return seeds;
}

// Pieces for the four connections of the channel target, each behind its byte: connection
// (0, 1: from 127.0.0.1, where 1001 is; 2: from 10.0.0.2, where 1002 is; 3: a stranger's) and
// length less one, a unit cut into as many pieces as that takes.
std::vector<Seed>
peer_channel_seeds()
{
	const int32 ip = static_cast<int32>(inet_addr("127.0.0.1"));
	auto init = [&](uint32 uin) {
		return VeskPeerPacket::Frame(VeskPeerPacket::ChannelInit(uin, ip, 5001));
	};
	auto message = [&](uint32 uin, int32 sequence, const char* text) {
		return VeskPeerPacket::Frame(VeskPeerPacket::Packet(
			uin, ip, 5001, PEER_MESSAGE, ICQ_MSG_TEXT, 0x10, 4, sequence, text));
	};
	auto ack = [&](uint32 uin, int32 sequence) {
		return VeskPeerPacket::Frame(
			VeskPeerPacket::Packet(uin, ip, 5001, PEER_ACK, ICQ_MSG_TEXT, 0, 4, sequence, NULL));
	};
	auto on = [](Bytes& seed, uint8 connection, const Bytes& bytes, size_t piece = 64) {
		for (size_t at = 0; at < bytes.size(); at += piece) {
			size_t length = std::min(piece, bytes.size() - at);
			seed.push_back(static_cast<uint8>(connection | (length - 1) << 2));
			seed.insert(seed.end(), bytes.begin() + at, bytes.begin() + at + length);
		}
	};

	std::vector<Seed> seeds;
	Bytes seed;
	on(seed, 0, init(1001));
	on(seed, 0, message(1001, -1, "hello there"));
	on(seed, 0, ack(1001, -1));
	seeds.push_back({ "init_message_ack", seed });

	// The init and the message in one piece, then the same again byte by byte.
	seed.clear();
	Bytes both = init(1001);
	append(both, message(1001, -2, "in one go"));
	on(seed, 0, both);
	on(seed, 1, both, 1);
	seeds.push_back({ "second_connection_bytewise", seed });

	// 1002 from its own address, a stranger claiming 1001, and 1001's UIN from 1002's address.
	seed.clear();
	on(seed, 2, init(1002));
	on(seed, 2, message(1002, -3, "from ten"));
	on(seed, 3, init(1001));
	on(seed, 3, message(1001, -4, "posing"));
	seeds.push_back({ "addresses", seed });
	seed.clear();
	on(seed, 2, init(1001));
	seeds.push_back({ "uin_from_wrong_address", seed });

	// A message naming another sender on 1001's connection, and a broken length word after it.
	seed.clear();
	on(seed, 0, init(1001));
	on(seed, 0, message(1002, -5, "not mine"));
	Bytes beyond;
	FakeLoginServer::Put16(beyond, 0xFFFF);
	on(seed, 0, beyond);
	seeds.push_back({ "other_sender_then_bad_length", seed });

	// Not an init at all, and an init cut short.
	seed.clear();
	on(seed, 1, message(1001, -6, "too early"));
	Bytes cut = init(1001);
	cut.resize(10);
	on(seed, 0, cut);
	seeds.push_back({ "no_init", seed });

	// Several messages, so that some are stored and acknowledged and some are not.
	seed.clear();
	on(seed, 0, init(1001));
	for (int32 sequence = -10; sequence > -16; sequence--)
		on(seed, 0, message(1001, sequence, "one of many"));
	seeds.push_back({ "many_messages", seed });
	return seeds;
}

// DNS-SD records for the server browser's target, each led by its byte (FuzzServerRecords.cpp):
// the kind in the low two bits, the name in bits 3 and 4 (0 and 1: two fixed names, 3: a name
// that follows), then interface and protocol as value + 1, and for a resolved record the
// family (+ 1), 16 address bytes and the port, little-endian.
std::vector<Seed>
server_records_seeds()
{
	const uint8 seen = 0, gone = 1, resolved = 2, daemonGone = 3 | 4;
	const uint8 inet = 1, inet6 = 2;
	auto record = [](Bytes& seed, uint8 kind, uint8 name, int interface, Bytes address = {},
					  uint8 family = 1, uint16 port = 4000) {
		seed.push_back(static_cast<uint8>(kind | name << 3));
		seed.push_back(static_cast<uint8>(interface + 1));
		seed.push_back(1); // IPv4 records, as the browser asks for
		if (kind != 2)
			return;
		seed.push_back(family);
		address.resize(16);
		append(seed, address);
		seed.push_back(static_cast<uint8>(port & 0xFF));
		seed.push_back(static_cast<uint8>(port >> 8));
	};
	const Bytes lan = { 192, 168, 1, 5 };
	const Bytes loopback = { 127, 0, 0, 1 };

	std::vector<Seed> seeds;
	Bytes seed;
	record(seed, seen, 0, 2);
	record(seed, resolved, 0, 2, lan);
	record(seed, gone, 0, 2);
	seeds.push_back({ "found_and_lost", seed });

	// Seen on the LAN and on loopback: loopback is reported, and the LAN once loopback goes.
	seed.clear();
	record(seed, seen, 0, 2);
	record(seed, resolved, 0, 2, lan);
	record(seed, seen, 0, 1);
	record(seed, resolved, 0, 1, loopback, inet, 4001);
	record(seed, gone, 0, 1);
	record(seed, resolved, 0, 2, lan, inet, 4002);
	seeds.push_back({ "loopback_first", seed });

	// Resolved after it went, and an IPv6 address.
	seed.clear();
	record(seed, seen, 1, 2);
	record(seed, gone, 1, 2);
	record(seed, resolved, 1, 2, lan);
	record(seed, seen, 0, 2);
	record(seed, resolved, 0, 2, Bytes(16, 0xFE), inet6);
	seeds.push_back({ "late_and_ipv6", seed });

	// Two servers found, then the daemon goes and comes back.
	seed.clear();
	record(seed, seen, 0, 2);
	record(seed, resolved, 0, 2, lan);
	record(seed, seen, 1, 2);
	record(seed, resolved, 1, 2, loopback);
	seed.push_back(daemonGone);
	record(seed, seen, 0, 2);
	record(seed, resolved, 0, 2, lan);
	seeds.push_back({ "daemon_gone", seed });

	// A name of the LAN's own: bytes that are no UTF-8.
	seed.clear();
	const Bytes odd = { 0xFF, 'V', 0xC3, 0x28, 'x' };
	seed.push_back(static_cast<uint8>(seen | 3 << 3));
	seed.push_back(static_cast<uint8>(odd.size()));
	append(seed, odd);
	seed.insert(seed.end(), { 3, 1 });
	seed.push_back(static_cast<uint8>(resolved | 3 << 3));
	seed.push_back(static_cast<uint8>(odd.size()));
	append(seed, odd);
	seed.insert(seed.end(), { 3, 1, inet });
	Bytes address = lan;
	address.resize(16);
	append(seed, address);
	seed.insert(seed.end(), { 0xA0, 0x0F });
	seeds.push_back({ "odd_name", seed });
	return seeds;
}

bool
write_folder(const std::string& root, const char* target, const std::vector<Seed>& seeds)
{
	std::string folder = root + "/" + target;
	if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
		fprintf(stderr, "write_seeds: cannot make %s: %s\n", folder.c_str(), strerror(errno));
		return false;
	}
	for (const Seed& seed : seeds) {
		std::string path = folder + "/" + seed.name;
		FILE* file = fopen(path.c_str(), "wb");
		bool ok = file != NULL
			&& fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
		if (file != NULL && fclose(file) != 0)
			ok = false;
		if (!ok) {
			fprintf(stderr, "write_seeds: cannot write %s: %s\n", path.c_str(), strerror(errno));
			return false;
		}
	}
	printf("write_seeds: %zu seeds in %s\n", seeds.size(), folder.c_str());
	return true;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s <seeds folder, e.g. fuzz/seeds>\n", argv[0]);
		return 2;
	}
	std::string root = argv[1];
	if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
		fprintf(stderr, "write_seeds: cannot make %s: %s\n", root.c_str(), strerror(errno));
		return 1;
	}
	std::vector<TypedMessage> messages = typed_messages();
	bool ok = write_folder(root, "HandlePacket", handle_packet_seeds(messages))
		&& write_folder(root, "MessageFields", message_fields_seeds(messages))
		&& write_folder(root, "PeerStream", peer_stream_seeds())
		&& write_folder(root, "PeerChannel", peer_channel_seeds())
		&& write_folder(root, "ServerRecords", server_records_seeds())
		&& write_folder(root, "ClientPacket", client_packet_seeds())
		&& write_folder(root, "ServerDatagrams", server_datagram_seeds());
	return ok ? 0 : 1;
}
