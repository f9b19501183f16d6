// The vocabulary of the messaging features, beyond that of "xmpp/constants.h" and named like it.

#pragma once

#include <string_view>

#include "base/deployment.h"
#include "xmpp/constants.h"
#include "xmpp/qname.h"

namespace client {

// Words.

// By CSubcribeOperator::Kind.
inline constexpr std::string_view STR_SUBSCRIPTION_TYPES[] = {"subscribe", "subscribed",
                                                              "unsubscribe", "unsubscribed"};
inline constexpr char STR_INVITE[] = "invite";
inline constexpr char STR_ACCEPT[] = "accept";
inline constexpr char STR_DENY[] = "deny";
inline constexpr char STR_INVISIBLE[] = "invisible";
inline constexpr char STR_CHANGE_PROPERTY[] = "CHANGE_PROPERTY";
inline constexpr char STR_TRUE[] = "true";
inline constexpr char STR_FALSE[] = "false";
inline constexpr char STR_NONE[] = "none";
inline constexpr std::string_view STR_CDATA_START = "<![CDATA[";
inline constexpr std::string_view STR_CDATA_END = "]]>";

// Types of messages.
inline constexpr char STR_CHAT[] = "chat";
inline constexpr char STR_HEADLINE[] = "headline";
inline constexpr char STR_NORMAL[] = "normal";

// Types of the "x" in an IM group's presence, besides STR_INVITE.
inline constexpr char STR_GROUP_APPLY[] = "apply";
inline constexpr char STR_GROUP_PULL[] = "pull";
inline constexpr char STR_GROUP_EXIT[] = "exit";
inline constexpr char STR_GROUP_ROLE_SET[] = "roleSet";
inline constexpr char STR_GROUP_SERVER_UPDATE[] = "serverupdate";
inline constexpr char STR_GROUP_USER_UPDATE[] = "userupdate";

// Attributes.

inline constexpr xmpp::QName QN_UID{"", "uid"};
inline constexpr xmpp::QName QN_ACCOUNT{"", "account"};
inline constexpr xmpp::QName QN_PRODUCTSTATUS{"", "productstatus"};
inline constexpr xmpp::QName QN_MOOD{"", "mood"};
inline constexpr xmpp::QName QN_AVATAR{"", "avatar"};
inline constexpr xmpp::QName QN_SRC{"", "src"};
inline constexpr xmpp::QName QN_LSTART{"", "lStart"};
inline constexpr xmpp::QName QN_LEND{"", "lEnd"};
inline constexpr xmpp::QName QN_CHANGE_PROPERTY{"", "CHANGE_PROPERTY"};
inline constexpr xmpp::QName QN_EXPIRE{"", "expire"};
inline constexpr xmpp::QName QN_ACTIONLINK{"", "actionlink"};
inline constexpr xmpp::QName QN_ACT{"", "act"};
inline constexpr xmpp::QName QN_MTYPE{"", "mtype"};
inline constexpr xmpp::QName QN_CHATTYPE{"", "chattype"};
inline constexpr xmpp::QName QN_MUC{"", "muc"};
inline constexpr xmpp::QName QN_AUTH{"", "auth"};
inline constexpr xmpp::QName QN_INVITER{"", "inviter"};
inline constexpr xmpp::QName QN_PWD{"", "pwd"};
inline constexpr xmpp::QName QN_NEWNAME{"", "newname"};
inline constexpr xmpp::QName QN_SECONDS{"", "seconds"};
inline constexpr xmpp::QName QN_PLAIN_ERROR{"", "error"};

// Private storage and registration.

inline constexpr xmpp::QName QN_PRIVATE_QUERY{xmpp::NS_PRIVATE, "query"};
inline constexpr char NS_BEX_PRIVATE[] = "bex:private";
inline constexpr xmpp::QName QN_BEX_PRIVATE_TAMU_BEX{NS_BEX_PRIVATE, "tamu-bex"};
inline constexpr xmpp::QName QN_REGISTER_QUERY{xmpp::NS_REGISTER, "query"};
inline constexpr xmpp::QName QN_REGISTER_USERNAME{xmpp::NS_REGISTER, "username"};
inline constexpr xmpp::QName QN_REGISTER_PASSWORD{xmpp::NS_REGISTER, "password"};
inline constexpr xmpp::QName QN_REGISTER_REMOVE{xmpp::NS_REGISTER, "remove"};
inline constexpr char NS_AGENTS[] = "jabber:iq:agents";
inline constexpr xmpp::QName QN_AGENTS_QUERY{NS_AGENTS, "query"};

// Roster groups.

inline constexpr char NS_ROSTERGROUP[] = "dova:rostergroup";
inline constexpr xmpp::QName QN_ROSTERGROUP_QUERY{NS_ROSTERGROUP, "query"};
inline constexpr xmpp::QName QN_ROSTERGROUP_ITEM{NS_ROSTERGROUP, "item"};

// The user directory.

inline constexpr char NS_USERPROTYPE[] = "dova:userprotype";
inline constexpr xmpp::QName QN_USERPROTYPE_QUERY{NS_USERPROTYPE, "query"};
inline constexpr xmpp::QName QN_USERPROTYPE_ITEM{NS_USERPROTYPE, "item"};
inline constexpr char NS_FINDUSER[] = "dova:finduser";
inline constexpr xmpp::QName QN_FINDUSER_QUERY{NS_FINDUSER, "query"};
inline constexpr xmpp::QName QN_FINDUSER_COND{NS_FINDUSER, "cond"};
inline constexpr xmpp::QName QN_FINDUSER_ITEM{NS_FINDUSER, "item"};
inline constexpr char NS_USERXINFO[] = "dova:userxinfo";
inline constexpr xmpp::QName QN_USERXINFO_QUERY{NS_USERXINFO, "query"};
inline constexpr xmpp::QName QN_USERXINFO_ITEM{NS_USERXINFO, "item"};

// Pictures, fonts, screenshots and offline files in messages.

inline constexpr char NS_XHTML_IM[] = "http://jabber.org/protocol/xhtml-im";
inline constexpr xmpp::QName QN_XHTML_IM_HTML{NS_XHTML_IM, "html"};
inline constexpr xmpp::QName QN_XHTML_IM_IMAGE_URL{NS_XHTML_IM, "image-url"};
inline constexpr xmpp::QName QN_XHTML_IM_PICINFO{NS_XHTML_IM, "picinfo"};
inline constexpr xmpp::QName QN_XHTML_IM_OFFLINE_FILEINFO{NS_XHTML_IM, "offline-fileinfo"};
inline constexpr xmpp::QName QN_QZ_FONT_DIV{"qz:font", "div"};
inline constexpr xmpp::QName QN_XHTML_BODY{"http://www.w3.org/1999/xhtml", "body"};
inline constexpr xmpp::QName QN_WQS_SCREENSHOT_IMG{"wqs:screenshot", "img"};

// The newer mark of a late stanza, beside the older xmpp::QN_DELAY_X.

inline constexpr char NS_URN_DELAY[] = "urn:xmpp:delay";
inline constexpr xmpp::QName QN_URN_DELAY{NS_URN_DELAY, "delay"};

// Further recipients of a message.

inline constexpr char NS_ADDRESS[] = "http://jabber.org/protocol/address";
inline constexpr xmpp::QName QN_ADDRESS_ADDRESSES{NS_ADDRESS, "addresses"};
inline constexpr xmpp::QName QN_ADDRESS_ADDRESS{NS_ADDRESS, "address"};

// Privacy and blocking.

inline constexpr xmpp::QName QN_DOVA_PRIVACY_QUERY{"dova:privacy", "query"};
inline constexpr xmpp::QName QN_DOVA_PRIVACY_ITEM{"dova:privacy", "item"};
inline constexpr xmpp::QName QN_BLOCKING_BLOCK{"urn:xmpp:blocking", "block"};
inline constexpr xmpp::QName QN_BLOCKING_ITEM{"urn:xmpp:blocking", "item"};

// vCard fields.

inline constexpr xmpp::QName QN_VCARD_JABBERID{xmpp::NS_VCARD, "JABBERID"};
inline constexpr xmpp::QName QN_VCARD_EXTVAL{xmpp::NS_VCARD, "EXTVAL"};
inline constexpr xmpp::QName QN_VCARD_X_MOOD{xmpp::NS_VCARD, "x-mood"};
inline constexpr xmpp::QName QN_VCARD_EMAIL{xmpp::NS_VCARD, "EMAIL"};
inline constexpr xmpp::QName QN_VCARD_USERID{xmpp::NS_VCARD, "USERID"};
inline constexpr xmpp::QName QN_VCARD_BDAY{xmpp::NS_VCARD, "BDAY"};
inline constexpr xmpp::QName QN_VCARD_ADR{xmpp::NS_VCARD, "ADR"};
inline constexpr xmpp::QName QN_VCARD_CTRY{xmpp::NS_VCARD, "CTRY"};
inline constexpr xmpp::QName QN_VCARD_REGION{xmpp::NS_VCARD, "REGION"};
inline constexpr xmpp::QName QN_VCARD_LOCALITY{xmpp::NS_VCARD, "LOCALITY"};
inline constexpr xmpp::QName QN_VCARD_PCODE{xmpp::NS_VCARD, "PCODE"};
inline constexpr xmpp::QName QN_VCARD_STREET{xmpp::NS_VCARD, "STREET"};
inline constexpr xmpp::QName QN_VCARD_URL{xmpp::NS_VCARD, "URL"};
inline constexpr xmpp::QName QN_VCARD_DESC{xmpp::NS_VCARD, "DESC"};
inline constexpr xmpp::QName QN_VCARD_X_GENDER{xmpp::NS_VCARD, "x-gender"};
inline constexpr xmpp::QName QN_VCARD_X_OCCUPATION{xmpp::NS_VCARD, "x-occupation"};
inline constexpr xmpp::QName QN_VCARD_X_INTEREST{xmpp::NS_VCARD, "x-interest"};
inline constexpr xmpp::QName QN_VCARD_X_MARRIAGE{xmpp::NS_VCARD, "x-marriage"};
inline constexpr xmpp::QName QN_VCARD_X_DEGREE{xmpp::NS_VCARD, "x-degree"};
inline constexpr xmpp::QName QN_VCARD_X_STATURE{xmpp::NS_VCARD, "x-stature"};
inline constexpr xmpp::QName QN_VCARD_X_WEIGHT{xmpp::NS_VCARD, "x-weight"};
inline constexpr xmpp::QName QN_VCARD_X_BLOODTYPE{xmpp::NS_VCARD, "x-bloodtype"};
inline constexpr xmpp::QName QN_VCARD_X_MSN{xmpp::NS_VCARD, "x-msn"};
inline constexpr xmpp::QName QN_VCARD_X_WEBAPP{xmpp::NS_VCARD, "x-webapp"};
inline constexpr xmpp::QName QN_VCARD_TEL{xmpp::NS_VCARD, "TEL"};
inline constexpr xmpp::QName QN_VCARD_NUMBER{xmpp::NS_VCARD, "NUMBER"};
inline constexpr xmpp::QName QN_VCARD_CELL{xmpp::NS_VCARD, "CELL"};
inline constexpr xmpp::QName QN_VCARD_VOICE{xmpp::NS_VCARD, "VOICE"};
inline constexpr xmpp::QName QN_VCARD_TYPE{xmpp::NS_VCARD, "TYPE"};
inline constexpr xmpp::QName QN_VCARD_HOME{xmpp::NS_VCARD, "HOME"};
inline constexpr xmpp::QName QN_PLAIN_PHOTO{"", "PHOTO"};
inline constexpr xmpp::QName QN_PLAIN_BINVAL{"", "BINVAL"};
inline constexpr xmpp::QName QN_PLAIN_TYPE{"", "TYPE"};

// The system's own extensions of messages and rooms.

inline constexpr char NS_TAMUMSG[] = "jabber:x:tamumsg";
inline constexpr xmpp::QName QN_TAMUMSG_X{NS_TAMUMSG, "x"};
inline constexpr xmpp::QName QN_TAMUMSG_FIELD{NS_TAMUMSG, "field"};
inline constexpr xmpp::QName QN_TAMUMSG_VALUE{NS_TAMUMSG, "value"};
inline constexpr char NS_TAMUGROUP[] = "jabber:x:tamugroup";
inline constexpr xmpp::QName QN_TAMUGROUP_X{NS_TAMUGROUP, "x"};
inline constexpr char NS_DOVA_GROUP[] = "dova:group";
inline constexpr xmpp::QName QN_DOVA_GROUP_X{NS_DOVA_GROUP, "x"};
inline constexpr xmpp::QName QN_DOVA_GROUP_ITEM{NS_DOVA_GROUP, "item"};
inline constexpr xmpp::QName QN_DOVA_GROUP_REASON{NS_DOVA_GROUP, "reason"};
inline constexpr xmpp::QName QN_X{xmpp::NS_CLIENT, "x"};
inline constexpr xmpp::QName QN_PLAIN_X{"", "x"};
inline constexpr xmpp::QName QN_THIRDIM_ERROR{VORKATEL_DOMAIN ":thirdim", "error"};
inline constexpr char NS_SURVEY[] = "wq:surveymsg";
inline constexpr xmpp::QName QN_SURVEY_SURVEY{NS_SURVEY, "survey"};
inline constexpr xmpp::QName QN_SURVEY_TOPIC{NS_SURVEY, "topic"};
inline constexpr xmpp::QName QN_SURVEY_URL{NS_SURVEY, "url"};

// Rooms.

inline constexpr xmpp::QName QN_MUC_HISTORY{xmpp::NS_MUC, "history"};
inline constexpr xmpp::QName QN_MUC_USER_DESTROY{xmpp::NS_MUC_USER, "destroy"};
inline constexpr xmpp::QName QN_MUC_USER_PASSWORD{xmpp::NS_MUC_USER, "password"};
inline constexpr xmpp::QName QN_MUC_OWNER_ITEM{xmpp::NS_MUC_OWNER, "item"};
inline constexpr xmpp::QName QN_MUC_OWNER_REASON{xmpp::NS_MUC_OWNER, "reason"};
inline constexpr xmpp::QName QN_MUC_OWNER_DESTROY{xmpp::NS_MUC_OWNER, "destroy"};
inline constexpr xmpp::QName QN_MUC_OWNER_MACRO{xmpp::NS_MUC_OWNER, "macro"};

// Notifications and system messages.

inline constexpr char NS_PUBSUB_EVENT[] = "http://jabber.org/protocol/pubsub#event";
inline constexpr xmpp::QName QN_PUBSUB_EVENT_EVENT{NS_PUBSUB_EVENT, "event"};
inline constexpr xmpp::QName QN_PUBSUB_EVENT_ITEMS{NS_PUBSUB_EVENT, "items"};
inline constexpr xmpp::QName QN_PUBSUB_EVENT_ITEM{NS_PUBSUB_EVENT, "item"};
inline constexpr char NS_NOTIFY[] = VORKATEL_DOMAIN ":x:notify";
inline constexpr xmpp::QName QN_NOTIFY_XNOTIFY{NS_NOTIFY, "xnotify"};
inline constexpr xmpp::QName QN_NOTIFY_MESSAGE{NS_NOTIFY, "message"};
inline constexpr xmpp::QName QN_NOTIFY_ID{NS_NOTIFY, "id"};
inline constexpr xmpp::QName QN_NOTIFY_USER{NS_NOTIFY, "user"};
inline constexpr xmpp::QName QN_NOTIFY_TIME{NS_NOTIFY, "time"};
inline constexpr xmpp::QName QN_NOTIFY_MEDIA{NS_NOTIFY, "media"};
inline constexpr xmpp::QName QN_NOTIFY_PRIORITY{NS_NOTIFY, "priority"};
inline constexpr xmpp::QName QN_NOTIFY_TAGS{NS_NOTIFY, "tags"};
inline constexpr xmpp::QName QN_NOTIFY_CONTENT{NS_NOTIFY, "content"};
inline constexpr xmpp::QName QN_NOTIFY_GROUP{NS_NOTIFY, "group"};
inline constexpr char NS_SYSMSG[] = "dova:sysmsg";
inline constexpr xmpp::QName QN_SYSMSG_X{NS_SYSMSG, "x"};
inline constexpr char STR_SYSNOTIFY_HOST[] = VORKATEL_SYSNOTIFY_HOST;
inline constexpr char NS_SYSNOTIFY[] = VORKATEL_DOMAIN ":x:sysnotify";
inline constexpr xmpp::QName QN_SYSNOTIFY_SYSNOTIFY{NS_SYSNOTIFY, "sysnotify"};
inline constexpr xmpp::QName QN_SYSNOTIFY_MESSAGE{NS_SYSNOTIFY, "message"};
inline constexpr xmpp::QName QN_SYSNOTIFY_ID{NS_SYSNOTIFY, "id"};
inline constexpr xmpp::QName QN_SYSNOTIFY_TIME{NS_SYSNOTIFY, "time"};
inline constexpr xmpp::QName QN_SYSNOTIFY_PRIORITY{NS_SYSNOTIFY, "priority"};
inline constexpr xmpp::QName QN_SYSNOTIFY_CONTENT{NS_SYSNOTIFY, "content"};
inline constexpr char NS_DOVA_ERROR[] = "dova:error";
inline constexpr xmpp::QName QN_DOVA_ERROR_DESC{NS_DOVA_ERROR, "desc"};

// What presence says about the client, and the ping.

inline constexpr char NS_WQS_LOCAL[] = "wqs:local";
inline constexpr xmpp::QName QN_WQS_LOCAL_X{NS_WQS_LOCAL, "x"};
inline constexpr xmpp::QName QN_WQS_LOCAL_IP{NS_WQS_LOCAL, "ip"};
inline constexpr xmpp::QName QN_WQS_LOCAL_MAC{NS_WQS_LOCAL, "mac"};
inline constexpr xmpp::QName QN_APP_VER{xmpp::NS_CLIENT, "app_ver"};
inline constexpr xmpp::QName QN_APP_TYPE{xmpp::NS_CLIENT, "app_type"};
inline constexpr xmpp::QName QN_FILE{xmpp::NS_CLIENT, "file"};
inline constexpr xmpp::QName QN_PING{"urn:xmpp:ping", "ping"};

// Gateways.

inline constexpr char NS_GATEWAY_SETTINGS[] = "http://" VORKATEL_SERVER_VENDOR_DOMAIN "/qz";
inline constexpr xmpp::QName QN_GATEWAY_SETTINGS_GATEWAY_SETTINGS{NS_GATEWAY_SETTINGS,
                                                                  "gateway-settings"};
inline constexpr xmpp::QName QN_GATEWAY_SETTINGS_GATEWAYS{NS_GATEWAY_SETTINGS, "gateways"};
inline constexpr xmpp::QName QN_GATEWAY_SETTINGS_GATEWAY{NS_GATEWAY_SETTINGS, "gateway"};
inline constexpr xmpp::QName QN_GATEWAY_SETTINGS_SERVICENAME{NS_GATEWAY_SETTINGS, "serviceName"};
inline constexpr xmpp::QName QN_GATEWAY_SETTINGS_AUTOLOGIN{NS_GATEWAY_SETTINGS, "autoLogin"};
inline constexpr xmpp::QName QN_GATEWAY_REGISTER_X{"jabber:iq:gateway:register", "x"};
inline constexpr char NS_GATEWAY[] = "jabber:iq:gateway";
inline constexpr xmpp::QName QN_GATEWAY_QUERY{NS_GATEWAY, "query"};
inline constexpr xmpp::QName QN_GATEWAY_PROMPT{NS_GATEWAY, "prompt"};
inline constexpr xmpp::QName QN_GATEWAY_JID{NS_GATEWAY, "jid"};
inline constexpr xmpp::QName QN_GATEWAY_DESC{NS_GATEWAY, "desc"};
inline constexpr char STR_GATEWAY_YAHOO[] = "yahoo";
inline constexpr char STR_GATEWAY_MSN[] = "msn";
inline constexpr char STR_GATEWAY_DADEV[] = "dadev";
inline constexpr char STR_TRANSPORT_YAHOO[] = "yahoo! transport";
inline constexpr char STR_TRANSPORT_MSN[] = "msn transport";
inline constexpr char STR_TRANSPORT_DADEV[] = "dadev transport";

}  // namespace client
