#ifndef VESK_SERVER_H
#define VESK_SERVER_H

// The session with the ICQ login server: a loop of its own that connects (the UDP socket to the
// server and the TCP socket other clients reach us on), numbers outgoing packets, delivers each
// reliably, receives on the "SelectThread", keeps the session alive and logs in and out. Results
// reach the target loop as internal messages.

#include <Looper.h>
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class BMessage;
class VeskPacket;

// The session's timings; the defaults are the protocol's. Tests shorten them.
struct VeskServerTimings {
	bigtime_t ackWait = 5000000; // per transmission
	int32 transmissions = 5;
	bigtime_t keepAliveInterval = 100000000;
	bigtime_t receivePass = 1000000; // the receive thread wakes at least this often
};

const char* const kDefaultServerHost = "127.0.0.1";
const uint16 kDefaultServerPort = 4000;

class VeskServer : public BLooper {
public:
								VeskServer(BLooper* target,
									const VeskServerTimings& timings = VeskServerTimings());
	virtual						~VeskServer();

	virtual	void				MessageReceived(BMessage* message);

	virtual	bool				Connect(const char* host = kDefaultServerHost,
									uint16 port = kDefaultServerPort);
	virtual	void				Disconnect();
	virtual	void				Login(uint32 uin, const char* password, int32 status);
	virtual	void				Logout();

			thread_id			SendPacket(VeskPacket* packet);
			int32				SendPacketLoop(VeskPacket* packet);
			VeskPacket*			ReceivePacket();

			const char*			GetNick() const { return fNick; }
			uint32				GetUIN() const { return fUIN; }
			int32				GetStatus() const { return fStatus; }
			bool				IsConnected() const { return fConnected; }
	// The address other clients reach us on, as the login packet carries it.
			uint16				GetTCPPort() const { return fTCPPort; }
			int32				GetIP() const { return fIP; }

	static	void				PrintPacket(const VeskPacket* packet);

protected:
	// Everything the server sends, on the session loop's thread; the caller deletes the packet.
	virtual	void				HandlePacket(VeskPacket* packet);

private:
	static	status_t			_ConnectorThread(void* data);
	static	status_t			_ListenThread(void* data);
	static	status_t			_SendPacketThread(void* data);

			void				InitServer();
			void				ConnectToServer();
			void				ListenToServer();
			int32				_NextNumber();
			void				_SendAck(uint16 sequence);
			void				_AddAck(uint16 sequence);
			bool				_HasAckLocked(uint16 sequence) const;
			void				_Prepare(VeskPacket* packet);
			int32				_Deliver(VeskPacket* packet, uint16 command, uint16 sequence,
									uint32 generation, bool sentOnce);
			void				_Transmit(const VeskPacket* packet);
			void				_HandleConnected(BMessage* message);
			void				_PassOn(BMessage* message);
			void				_LoginReply(VeskPacket* packet);
			void				_CloseSockets();
			void				_SenderStarted();
			void				_SenderEnded();

			BLooper*			fTarget;
			char*				fNick;
			char*				fFirst;
			char*				fLast;
			char*				fEmail;
			bool				fAllow;
	std::atomic<int32>			fSock;
	std::atomic<int32>			fListenSock;
	std::atomic<uint32>			fUIN;
	std::atomic<int32>			fIP;
	std::atomic<int32>			fStatus;
	std::atomic<int32>			fLoginStatus;
			std::string			fHost;
			int32				fAcks[10];
	std::atomic<int32>			fCounter;
			uint16				fServerPort;
	std::atomic<uint16>			fTCPPort;
	std::atomic<thread_id>		fConnectThread;
	std::atomic<thread_id>		fListenThread;
			sem_id				fSendSem;
			sem_id				fRecvSem;
	std::atomic<bool>			fConnected;

			VeskServerTimings	fTimings;

	// Guards fAcks; senders sleep on fAckChanged until their number shows up.
			std::mutex			fAckLock;
			std::condition_variable fAckChanged;
	// Bumped by Disconnect so that senders of the old connection give up at once.
	std::atomic<uint32>			fGeneration;
	// Sender threads still running; the destructor waits for them.
			int32				fSenders;
			std::mutex			fSendersLock;
			std::condition_variable fSendersDone;
	// Serialises Connect and Disconnect against each other.
			std::mutex			fSessionLock;
};

#endif // VESK_SERVER_H
