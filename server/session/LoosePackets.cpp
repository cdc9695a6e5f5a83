/*
 * Keeps a copy of each packet sent by Send under its address and sequence, so that Acknowledge can
 * drop it and Retransmit can send it again when its deadline passes. One counter numbers these
 * packets and those that only ask for NextSequence.
 */
#include "LoosePackets.h"

#include "ClientSession.h"
#include "OutputQueue.h"
#include "ServerConfig.h"
#include "VeskServerPacket.h"

#include <random>

namespace {

int64
interval_of(const ServerConfig& config)
{
	return std::chrono::duration_cast<std::chrono::microseconds>(config.retransmitInterval).count();
}

} // namespace

LoosePackets::LoosePackets()
{
	std::random_device device;
	// The upper half: a session's own numbers start at 0 and rarely climb that far.
	fNextSequence = static_cast<uint16>(0x8000 | (device() & 0x7FFF));
}

void
LoosePackets::Send(const sockaddr_in& to, std::vector<uint8> bytes, OutputQueue& out, int64 now,
	const ServerConfig& config)
{
	std::lock_guard<std::mutex> guard(fLock);
	uint16 sequence = fNextSequence++;
	// Written before Add, which copies the bytes; the same numbered bytes are then kept for
	// retransmission.
	VeskServerPacket::SetSequence(bytes.data(), sequence);
	out.Add(to, bytes.data(), bytes.size());
	// Past the bound the oldest are given up: these are answers to strangers.
	if (fPackets.size() >= kMaxPackets)
		fPackets.erase(fPackets.begin());
	fPackets[{ ClientSession::KeyOf(to), sequence }] =
		Packet { to, std::move(bytes), 1, now + interval_of(config) };
}

uint16
LoosePackets::NextSequence()
{
	std::lock_guard<std::mutex> guard(fLock);
	return fNextSequence++;
}

bool
LoosePackets::Acknowledge(uint64 addressKey, uint16 sequence)
{
	std::lock_guard<std::mutex> guard(fLock);
	return fPackets.erase({ addressKey, sequence }) > 0;
}

void
LoosePackets::Retransmit(int64 now, OutputQueue& out, const ServerConfig& config, uint64* count)
{
	std::lock_guard<std::mutex> guard(fLock);
	for (auto it = fPackets.begin(); it != fPackets.end();) {
		Packet& packet = it->second;
		if (packet.deadline > now) {
			++it;
			continue;
		}
		// The first sending counts as one: with a limit of 3 a packet is repeated twice, then
		// dropped at the next deadline.
		if (packet.transmissions >= config.transmissions) {
			it = fPackets.erase(it);
			continue;
		}
		packet.transmissions++;
		packet.deadline = now + interval_of(config);
		out.Add(packet.to, packet.bytes.data(), packet.bytes.size());
		(*count)++;
		++it;
	}
}
