#include "VeskServer.h"

#include "FakeLoginServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "ServerSessionTest.h"
#include "VeskPacket.h"

#include <OS.h>
#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bigtime_t
cpu_time()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec
		+ usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec;
}

// Tells the test when the connection's report reaches the session's loop, just before the loop
// takes it up, so the test can disconnect from its own thread at that moment.
class ConnectionWatcher : public RecordingServer {
public:
	using RecordingServer::RecordingServer;

	void
	MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_CONNECTED)
			fReported.set_value();
		RecordingServer::MessageReceived(message);
	}

	std::promise<void> fReported;
};

} // namespace

TEST_F(ServerSessionTest, LoginCarriesTheListeningAddressAndNumbersFromZero)
{
	ConnectTo(fServer.Port());
	EXPECT_TRUE(fSession->IsConnected());
	EXPECT_FALSE(fSession->Connect(FakeLoginServer::Host(), fServer.Port()));
	// The report reaches the application without fields of the session's own.
	for (const BMessage& message : fApp->All()) {
		if (message.what == MSG_CONNECTED) {
			EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
		}
	}

	// The port announced is one we really listen on, the address the one that reaches the server.
	uint16 tcpPort = fSession->GetTCPPort();
	ASSERT_NE(tcpPort, 0);
	EXPECT_EQ(static_cast<uint32>(fSession->GetIP()), htonl(INADDR_LOOPBACK));
	int probe = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(tcpPort);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	EXPECT_EQ(connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	close(probe);

	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		if (round == 1) {
			fSession->Disconnect();
			ConnectTo(fServer.Port());
		}
		LogIn(17);
		// Set before MSG_LOGIN_OK is posted, so a status the application sets on it stays.
		EXPECT_EQ(fSession->GetStatus(), 17);
		ClientDatagram login;
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_LOGIN, &login));
		EXPECT_TRUE(login.checkOk);
		EXPECT_EQ(login.uin, kMyUIN);
		EXPECT_EQ(login.sequence, 0);
		EXPECT_EQ(login.U16(24), fSession->GetTCPPort());
		EXPECT_EQ(login.U16(28), 9); // "pa55word" and its NUL
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(&login.bytes[30])), "pa55word");
		EXPECT_EQ(login.U32(30 + 9 + 4), htonl(INADDR_LOOPBACK));
		EXPECT_EQ(login.U32(30 + 9 + 9), 17u);

		// The reply is acknowledged, then both follow-ups go out numbered on from the login.
		ClientDatagram ack, first, second;
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, &ack));
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_AFTER_LOGIN_1, &first));
		ASSERT_TRUE(fServer.WaitForCommand(CLIENT_AFTER_LOGIN_2, &second));
		EXPECT_EQ(first.sequence, 1);
		EXPECT_EQ(second.sequence, 2);
		EXPECT_LT(ack.when, first.when);
		// The loop holds its lock while it handles the reply, which goes on after the follow-ups
		// are out; taking the lock waits for the handler to finish.
		ASSERT_TRUE(fSession->Lock());
		fSession->Unlock();
		EXPECT_EQ(fSession->GetStatus(), 17);
	}
	EXPECT_EQ(fServer.BadPackets(), 0u);
}

TEST_F(ServerSessionTest, ConnectFailureReachesTheTarget)
{
	// A numeric address asks no name server (which may never answer here); a UDP socket without
	// SO_BROADCAST cannot be connected to the broadcast address.
	ASSERT_TRUE(fSession->Connect("255.255.255.255", 4000));
	EXPECT_TRUE(fApp->WaitFor(MSG_CONNECT_FAILED));
	EXPECT_FALSE(fSession->IsConnected());
	// The session is idle again and can try once more.
	ConnectTo(fServer.Port());
}

TEST_F(ServerSessionTest, AcknowledgementIsSentOnceAndNeverAwaited)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SetAutoAck(false);
	fServer.Send(FakeLoginServer::MakePacket(SERVER_TRY_AGAIN, 0x0777));
	ClientDatagram ack;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, &ack));
	EXPECT_EQ(ack.sequence, 0x0777);
	EXPECT_EQ(ack.sequenceHigh, 0);
	EXPECT_EQ(ack.bytes.size(), 20u);

	// No one acknowledges acknowledgements: a sender that waited for one would retransmit and
	// report failure, so success means it went out once and was not awaited.
	VeskPacket direct;
	direct.CreateCommandPacket(CLIENT_ACK, kMyUIN, 0x0778);
	EXPECT_EQ(fSession->SendPacketLoop(&direct), 0);
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, &ack));
	EXPECT_EQ(ack.sequence, 0x0778);

	// The session acks what the server sends; fence with one more packet and count.
	fServer.Send(FakeLoginServer::MakePacket(SERVER_TRY_AGAIN, 0x0779));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, &ack));
	EXPECT_EQ(ack.sequence, 0x0779);
	EXPECT_TRUE(fServer.WaitForCount(CLIENT_ACK, 4, 1s));
	EXPECT_FALSE(fServer.WaitForCount(CLIENT_ACK, 5, 300ms));
	EXPECT_EQ(fApp->Count(MSG_SERVER_NOT_RESPONDING), 0u);
}

TEST_F(ManualClockSessionTest, UnansweredPacketIsSentFiveTimesThenReportedOnce)
{
	ConnectTo(fServer.Port());
	fServer.SetAutoAck(false);
	fSession->Logout();

	// Each retransmission waits for its wait to run out, and only then.
	const bigtime_t kAckWait = fast_timings().ackWait;
	for (size_t sent = 1; sent <= 5; sent++) {
		ASSERT_TRUE(fServer.WaitForCount(CLIENT_LOGOUT, sent));
		ASSERT_TRUE(fClock.Advance(kAckWait - 1));
		EXPECT_EQ(fServer.Count(CLIENT_LOGOUT), sent) << "retransmitted before its wait ran out";
		EXPECT_EQ(fApp->Count(MSG_SERVER_NOT_RESPONDING), 0u);
		ASSERT_TRUE(fClock.Advance(1));
	}
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_NOT_RESPONDING));
	std::vector<ClientDatagram> sent;
	for (const ClientDatagram& datagram : fServer.Received()) {
		if (datagram.command == CLIENT_LOGOUT)
			sent.push_back(datagram);
	}
	ASSERT_EQ(sent.size(), 5u);
	// Encrypted once: the same bytes each time.
	for (size_t i = 1; i < sent.size(); i++)
		EXPECT_EQ(sent[i].raw, sent[0].raw);
	// Fence: the sender has given up, nothing more comes and the report is not repeated.
	VeskPacket fence;
	fence.CreateCommandPacket(CLIENT_ACK, kMyUIN, 1);
	fSession->SendPacketLoop(&fence);
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, nullptr));
	EXPECT_EQ(fServer.Count(CLIENT_LOGOUT), 5u);
	EXPECT_EQ(fApp->Count(MSG_SERVER_NOT_RESPONDING), 1u);
}

TEST_F(ManualClockSessionTest, AcknowledgementDuringTheLastWaitDelivers)
{
	ConnectTo(fServer.Port());
	fServer.SetAutoAck(false);

	auto result = std::async(std::launch::async, [this] {
		VeskPacket packet;
		packet.CreateStatusPacket(1, kMyUIN, 0x0042);
		return fSession->SendPacketLoop(&packet);
	});
	for (size_t sent = 1; sent < 5; sent++) {
		ASSERT_TRUE(fServer.WaitForCount(CLIENT_STATUS, sent));
		ASSERT_TRUE(fClock.Advance(fast_timings().ackWait));
	}
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_STATUS, 5));
	fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, 0x0042));
	ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
	EXPECT_EQ(result.get(), 0);
	EXPECT_EQ(fApp->Count(MSG_SERVER_NOT_RESPONDING), 0u);
	EXPECT_EQ(fServer.Count(CLIENT_STATUS), 5u);
}

TEST_F(ServerSessionTest, AckWakesTheSenderAndOldAcksArePushedOut)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	fServer.SetAutoAck(false);

	// Later acknowledgements push 0x0100 out of the table: the sender must retransmit.
	fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, 0x0100));
	for (uint16 sequence = 0x0200; sequence < 0x0210; sequence++)
		fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, sequence));
	fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, 0x0300));
	// The dispatcher handled them all once it acks this one.
	fServer.Send(FakeLoginServer::MakePacket(SERVER_TRY_AGAIN, 0x0400));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_ACK, nullptr));

	auto stale = std::async(std::launch::async, [this] {
		VeskPacket packet;
		packet.CreateStatusPacket(1, kMyUIN, 0x0100);
		return fSession->SendPacketLoop(&packet);
	});
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_STATUS, 2));
	fServer.Send(FakeLoginServer::MakePacket(SERVER_ACK, 0x0100));
	EXPECT_EQ(stale.get(), 0);

	// A recent one is still there: delivered after a single transmission.
	VeskPacket recent;
	recent.CreateStatusPacket(1, kMyUIN, 0x0300);
	EXPECT_EQ(fSession->SendPacketLoop(&recent), 0);
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_STATUS, 3));
	size_t transmissions = 0;
	for (const ClientDatagram& datagram : fServer.Received())
		transmissions += datagram.command == CLIENT_STATUS && datagram.sequence == 0x0300;
	EXPECT_EQ(transmissions, 1u);
}

TEST_F(ServerSessionTest, DisconnectSendsOneLogoutOnlyWhenLoggedIn)
{
	ConnectTo(fServer.Port());
	LogIn();
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_AFTER_LOGIN_2, nullptr));
	// The reply's handler sets the status only after posting MSG_LOGIN_OK; taking the loop's
	// lock waits for the handler to finish.
	ASSERT_TRUE(fSession->Lock());
	fSession->Unlock();
	EXPECT_GE(find_thread("SelectThread"), 0);
	fSession->Disconnect();
	// The receive thread has stopped by the time Disconnect returns.
	EXPECT_LT(find_thread("SelectThread"), 0);
	EXPECT_FALSE(fSession->IsConnected());
	EXPECT_EQ(fSession->GetStatus(), -1);

	ClientDatagram logout;
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_LOGOUT, &logout));
	EXPECT_TRUE(logout.checkOk);
	EXPECT_EQ(logout.U32(8), 0u);

	// Connected but not logged in: nothing. The next login is the fence.
	ConnectTo(fServer.Port());
	fSession->Disconnect();
	ConnectTo(fServer.Port());
	fServer.SetAutoLoginReply(false);
	fSession->Login(kMyUIN, "x", 0);
	ASSERT_TRUE(fServer.WaitForCount(CLIENT_LOGIN, 2));
	EXPECT_EQ(fServer.Count(CLIENT_LOGOUT), 1u);
}

TEST_F(ServerSessionTest, LongDatagramIsCutTo1024Bytes)
{
	ConnectTo(fServer.Port());
	LogInQuietly();
	std::vector<uint8> body(1500 - kServerHeaderSize, 0x5A);
	fServer.SendRaw(FakeLoginServer::MakePacket(0x0300, 0x0031, body));
	std::vector<uint8> received;
	ASSERT_TRUE(fSession->WaitForPacket(0x0300, &received));
	EXPECT_EQ(received.size(), 1024u);
	EXPECT_EQ(received[2], 0x00);
	EXPECT_EQ(received[3], 0x03);
	EXPECT_EQ(received[1023], 0x5A);
}

TEST_F(ServerSessionTest, NoKeepAliveBeforeLogin)
{
	ConnectTo(fServer.Port());
	// Three intervals connected but not logged in: none.
	EXPECT_FALSE(fServer.WaitForCount(CLIENT_KEEP_ALIVE, 1, 900ms));
}

TEST_F(ManualClockSessionTest, KeepAliveFollowsEachIntervalOnceLoggedIn)
{
	const bigtime_t kInterval = fast_timings().keepAliveInterval;
	ConnectTo(fServer.Port());
	// The time has not moved since the receive thread started, so none is due yet.
	LogInQuietly();
	ClientDatagram first, second, none;
	EXPECT_FALSE(fServer.WaitForCommand(CLIENT_KEEP_ALIVE, &none, 300ms));

	// Moving the time on may retransmit a keep-alive whose acknowledgement is still on the way;
	// WaitForCommand skips such repeats and waits for a new keep-alive.
	ASSERT_TRUE(fClock.Advance(kInterval - 1, 0));
	EXPECT_FALSE(fServer.WaitForCommand(CLIENT_KEEP_ALIVE, &none, 300ms));
	ASSERT_TRUE(fClock.Advance(1, 0));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_KEEP_ALIVE, &first));
	ASSERT_TRUE(fClock.Advance(kInterval - 1, 0));
	EXPECT_FALSE(fServer.WaitForCommand(CLIENT_KEEP_ALIVE, &none, 300ms));
	ASSERT_TRUE(fClock.Advance(1, 0));
	ASSERT_TRUE(fServer.WaitForCommand(CLIENT_KEEP_ALIVE, &second));
	EXPECT_EQ(first.uin, kMyUIN);
	EXPECT_GT(second.sequence, first.sequence);
}

TEST_F(ServerSessionTest, RefusedDatagramsBuildNoPacketAndDoNotSpin)
{
	// A port nobody listens on: every send draws a refusal on the connected socket.
	int closed = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
	close(closed);

	ConnectTo(ntohs(address.sin_port));
	bigtime_t wallStart = system_time();
	bigtime_t cpuStart = cpu_time();
	fSession->Login(kMyUIN, "pw", 0);
	ASSERT_TRUE(fApp->WaitFor(MSG_SERVER_NOT_RESPONDING, nullptr, 5s));
	bigtime_t wall = system_time() - wallStart;
	bigtime_t cpu = cpu_time() - cpuStart;

	EXPECT_EQ(fSession->PacketsHandled(), 0u);
	EXPECT_LT(cpu, wall / 4) << "the receive thread spins on the refusal";
	EXPECT_TRUE(fSession->IsConnected());
}

TEST(ServerSessionEnd, ADisconnectWhileTheConnectionIsTakenUpLeavesNoReceiveThreadRunning)
{
	// The application disconnects from its own thread as it quits, while the session's loop may
	// be starting the receive thread; a receive thread missed there outlived the session.
	FakeLoginServer server;
	for (int round = 0; round < 40; round++) {
		SCOPED_TRACE(round);
		MessageRecorder* app = new MessageRecorder;
		app->Run();
		ConnectionWatcher* session = new ConnectionWatcher(app, fast_timings());
		std::future<void> reported = session->fReported.get_future();
		session->Run();
		ASSERT_TRUE(session->Connect(FakeLoginServer::Host(), server.Port()));
		ASSERT_EQ(reported.wait_for(5s), std::future_status::ready);
		session->Disconnect();
		EXPECT_LT(find_thread("SelectThread"), 0) << "a receive thread still runs";
		ASSERT_TRUE(session->Lock());
		session->Quit();
		app->Stop();
	}
}
