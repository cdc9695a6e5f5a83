#ifndef VESK_MESSAGES_H
#define VESK_MESSAGES_H

// The codes of every message that crosses from one part of Vesk to another. Commands are small
// decimal numbers handled by the application; events are four-character codes.

#include <SupportDefs.h>

// Commands
const uint32 MSG_SEND_MESSAGE = 96;
const uint32 MSG_SEND_URL = 98;
const uint32 MSG_USER_INFO = 101;
const uint32 MSG_PREFERENCES = 102;
const uint32 MSG_LOGIN = 104;
const uint32 MSG_CONNECT = 105;
const uint32 MSG_STATUS_OFFLINE = 112;
const uint32 MSG_STATUS_ONLINE = 113;
const uint32 MSG_STATUS_FREE_FOR_CHAT = 114;
const uint32 MSG_STATUS_AWAY = 115;
const uint32 MSG_STATUS_EXTENDED_AWAY = 116;
const uint32 MSG_STATUS_OCCUPIED = 117;
const uint32 MSG_STATUS_DND = 118;
const uint32 MSG_STATUS_INVISIBLE = 119;
const uint32 MSG_SENDING_PROGRESS = 121;
const uint32 MSG_SEARCH_ADD = 128;
const uint32 MSG_INCOMING_WINDOW_CLOSED = 130;
const uint32 MSG_PREFS_CHANGED = 133;
const uint32 MSG_CONTACT_HISTORY = 134;
const uint32 MSG_REREQUEST_AUTH = 135;
const uint32 MSG_CONTACT_INFO = 136;
// Both are 145: the application builds a list, the main window swaps it in.
const uint32 MSG_NEW_CONTACT_LIST = 145;
const uint32 MSG_SWAP_LIST_VIEW = 145;
const uint32 MSG_REPLY = 160;
const uint32 MSG_OPEN_URL = 161;
const uint32 MSG_AUTH_DENY = 162;
const uint32 MSG_AUTH_GRANT = 163;

// Events
const uint32 MSG_CONNECTED = 'Cnct';
const uint32 MSG_CONNECT_FAILED = 'cntF';
const uint32 MSG_LOGIN_OK = 'lgnS';
const uint32 MSG_LOGIN_FAILED = 'lgnF';
const uint32 MSG_SERVER_GO_AWAY = 'srvD';
const uint32 MSG_SERVER_TRY_AGAIN = 'srvB';
const uint32 MSG_SERVER_NOT_RESPONDING = 'svNR';
// The server answered that this session is not logged in (it restarted or dropped it).
const uint32 MSG_SERVER_NOT_CONNECTED = 'svNC';
const uint32 MSG_PACKET_RECEIVED = 'pktR';
const uint32 MSG_MESSAGE_RECEIVED = 'msgR';
const uint32 MSG_URL_RECEIVED = 'urlR';
const uint32 MSG_AUTH_REQUEST_RECEIVED = 'URtA';
const uint32 MSG_AUTH_DENIED = 'UDAd';
const uint32 MSG_AUTH_GRANTED = 'UGAd';
const uint32 MSG_YOU_WERE_ADDED = 'YWAm';
const uint32 MSG_CONTACT_STATUS = 'CchS';
const uint32 MSG_SEARCH_USER_FOUND = 'BUsF';
const uint32 MSG_SEARCH_END = 'BESh';
const uint32 MSG_SERVER_MESSAGE_SENT = 'BMsS';
const uint32 MSG_SERVER_MESSAGE_FAILED = 'bMsF';
const uint32 MSG_TCP_MESSAGE_SENT = 'BtMS';
const uint32 MSG_TCP_MESSAGE_FAILED = 'bTMF';
const uint32 MSG_ADD_TO_CONTACT_LIST = 'Actl';
const uint32 MSG_TEST = 'tttt';
// The Deskbar icon to the application, by its signature: bring the incoming events window back
// (the icon lives in the Deskbar and cannot reach the window itself).
const uint32 MSG_SHOW_INCOMING_WINDOW = 'MRsh';
// An action chosen on the desktop notification of a received event: "action" ("reply", "read",
// "default" (a click on the notification), "authorize" or "deny"), "uin" (the sender), "type" and
// "path" (the event file).
const uint32 MSG_NOTIFICATION_ANSWER = 'Ntfy';
// A received event that must be on disk before its sender hears that it arrived carries
// kStoreTicketField (int32); whoever stores it answers with this reply, the same ticket and
// "status" (B_OK once the event's file is written and synced). An event it cannot keep is
// answered with its error, and the sender leaves it unacknowledged.
const uint32 MSG_EVENT_STORED = 'EvSt';
const char* const kStoreTicketField = "storeticket";
// The application's own: write the events not saved yet once more.
const uint32 kMsgSaveUnsaved = 'EvSv';

// Peers and the network side rely on these exact values.
static_assert(MSG_CONNECTED == 0x436E6374);
static_assert(MSG_CONNECT_FAILED == 0x636E7446);
static_assert(MSG_LOGIN_OK == 0x6C676E53);
static_assert(MSG_LOGIN_FAILED == 0x6C676E46);
static_assert(MSG_SERVER_GO_AWAY == 0x73727644);
static_assert(MSG_SERVER_TRY_AGAIN == 0x73727642);
static_assert(MSG_SERVER_NOT_RESPONDING == 0x73764E52);
static_assert(MSG_SERVER_NOT_CONNECTED == 0x73764E43);
static_assert(MSG_PACKET_RECEIVED == 0x706B7452);
static_assert(MSG_MESSAGE_RECEIVED == 0x6D736752);
static_assert(MSG_URL_RECEIVED == 0x75726C52);
static_assert(MSG_AUTH_REQUEST_RECEIVED == 0x55527441);
static_assert(MSG_AUTH_DENIED == 0x55444164);
static_assert(MSG_AUTH_GRANTED == 0x55474164);
static_assert(MSG_YOU_WERE_ADDED == 0x5957416D);
static_assert(MSG_CONTACT_STATUS == 0x43636853);
static_assert(MSG_SEARCH_USER_FOUND == 0x42557346);
static_assert(MSG_SEARCH_END == 0x42455368);
static_assert(MSG_SERVER_MESSAGE_SENT == 0x424D7353);
static_assert(MSG_SERVER_MESSAGE_FAILED == 0x624D7346);
static_assert(MSG_TCP_MESSAGE_SENT == 0x42744D53);
static_assert(MSG_TCP_MESSAGE_FAILED == 0x62544D46);
static_assert(MSG_ADD_TO_CONTACT_LIST == 0x4163746C);
static_assert(MSG_TEST == 0x74747474);
static_assert(MSG_SHOW_INCOMING_WINDOW == 0x4D527368);

#endif // VESK_MESSAGES_H
