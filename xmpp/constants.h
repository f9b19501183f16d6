// The XMPP vocabulary that every floor shares: NS_ for namespaces, QN_ for names, STR_ for other
// words. All of it is built by the compiler, so any thread may use it at any time.

#pragma once

#include <string>
#include <string_view>

#include "xmpp/qname.h"

namespace xmpp {

// What a lookup returns by reference when it finds nothing. It is never destroyed.
const std::string& STR_EMPTY();

// Namespaces.

inline constexpr char NS_CLIENT[] = "jabber:client";
// The default namespace of streams between servers. A stanza in it shares its local name with the
// client's, but is a different name.
inline constexpr char NS_SERVER[] = "jabber:server";
// Namespaces are compared character by character and never fetched, so one that looks like a web
// address must keep its exact spelling.
inline constexpr char NS_STREAM[] = "http://etherx.jabber.org/streams";
// Holds the conditions inside a stream error; the error element around them is in NS_STREAM.
inline constexpr char NS_XSTREAM[] = "urn:ietf:params:xml:ns:xmpp-streams";
inline constexpr char NS_TLS[] = "urn:ietf:params:xml:ns:xmpp-tls";
inline constexpr char NS_SASL[] = "urn:ietf:params:xml:ns:xmpp-sasl";
inline constexpr char NS_BIND[] = "urn:ietf:params:xml:ns:xmpp-bind";
inline constexpr char NS_DIALBACK[] = "jabber:server:dialback";
inline constexpr char NS_SESSION[] = "urn:ietf:params:xml:ns:xmpp-session";
// Holds the conditions inside a stanza's error; the error element around them has the namespace of
// the stanza.
inline constexpr char NS_STANZA[] = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr char NS_PRIVACY[] = "jabber:iq:privacy";
inline constexpr char NS_PRIVATE[] = "jabber:iq:private";
inline constexpr char NS_REGISTER[] = "jabber:iq:register";
inline constexpr char NS_ROSTER[] = "jabber:iq:roster";
inline constexpr char NS_VCARD[] = "vcard-temp";
inline constexpr char NS_AVATAR[] = "dadev:avatar";
// Travels in presence to announce which photo is current. The card with the photo itself is in
// NS_VCARD.
inline constexpr char NS_VCARD_UPDATE[] = "vcard-temp:x:update";
// XML binds this to the prefix "xml" without a declaration.
inline constexpr char NS_XML[] = "http://www.w3.org/XML/1998/namespace";
// The namespace of the declarations themselves. It ends in a slash, unlike NS_XML, and the slash
// is part of the name.
inline constexpr char NS_XMLNS[] = "http://www.w3.org/2000/xmlns/";
inline constexpr char NS_DADEV_AUTH[] = "dadev:auth";
inline constexpr char NS_DISCO_INFO[] = "http://jabber.org/protocol/disco#info";
inline constexpr char NS_DISCO_ITEMS[] = "http://jabber.org/protocol/disco#items";
inline constexpr char NS_MUC[] = "http://jabber.org/protocol/muc";
// Rooms divide their traffic: NS_MUC marks a request to join, this one what a room tells its
// occupants, the owner's the configuration, and the admin's changes of role and affiliation.
inline constexpr char NS_MUC_USER[] = "http://jabber.org/protocol/muc#user";
inline constexpr char NS_MUC_OWNER[] = "http://jabber.org/protocol/muc#owner";
inline constexpr char NS_MUC_ADMIN[] = "http://jabber.org/protocol/muc#admin";
// Names a kind of form, as the value of its FORM_TYPE field, rather than the namespace of an
// element.
inline constexpr char NS_MUC_ROOMCONFIG[] = "http://jabber.org/protocol/muc#roomconfig";
inline constexpr char NS_XDATA[] = "jabber:x:data";
inline constexpr char NS_CAPS[] = "http://jabber.org/protocol/caps";
inline constexpr char NS_NICK[] = "http://jabber.org/protocol/nick";
inline constexpr char NS_CHATSTATE[] = "http://jabber.org/protocol/chatstates";
inline constexpr char NS_ATTENTION[] = "urn:xmpp:attention:0";
// The older form of delayed delivery. Stamps under "urn:xmpp:delay" have another name and do not
// match this one.
inline constexpr char NS_DELAY[] = "jabber:x:delay";
inline constexpr char NS_TIMESTAMP[] = "dadev:timestamp";
inline constexpr char NS_RELAY_INFO[] = "dadev:relayinfo";

// The declarations that the stream header puts in force, as prefix and namespace in turn.
inline constexpr std::string_view STREAM_NAMESPACE_DECLS[] = {"stream", NS_STREAM, "", NS_CLIENT};

// The stream and its error conditions.

inline constexpr QName QN_STREAM_STREAM{NS_STREAM, "stream"};
// Sent by the server after its stream header. The stream starts anew after TLS and again after
// SASL, so each list replaces the one before.
inline constexpr QName QN_STREAM_FEATURES{NS_STREAM, "features"};
// Ends the whole stream, where QN_ERROR concerns a single stanza.
inline constexpr QName QN_STREAM_ERROR{NS_STREAM, "error"};
inline constexpr QName QN_XSTREAM_BAD_FORMAT{NS_XSTREAM, "bad-format"};
inline constexpr QName QN_XSTREAM_BAD_NAMESPACE_PREFIX{NS_XSTREAM, "bad-namespace-prefix"};
// Typically means that a newer session has taken the same resource; reconnecting at once can make
// two clients throw each other out in turn.
inline constexpr QName QN_XSTREAM_CONFLICT{NS_XSTREAM, "conflict"};
inline constexpr QName QN_XSTREAM_CONNECTION_TIMEOUT{NS_XSTREAM, "connection-timeout"};
inline constexpr QName QN_XSTREAM_HOST_GONE{NS_XSTREAM, "host-gone"};
inline constexpr QName QN_XSTREAM_HOST_UNKNOWN{NS_XSTREAM, "host-unknown"};
inline constexpr QName QN_XSTREAM_IMPROPER_ADDRESSING{NS_XSTREAM, "improper-addressing"};
inline constexpr QName QN_XSTREAM_INTERNAL_SERVER_ERROR{NS_XSTREAM, "internal-server-error"};
inline constexpr QName QN_XSTREAM_INVALID_FROM{NS_XSTREAM, "invalid-from"};
inline constexpr QName QN_XSTREAM_INVALID_ID{NS_XSTREAM, "invalid-id"};
inline constexpr QName QN_XSTREAM_INVALID_NAMESPACE{NS_XSTREAM, "invalid-namespace"};
inline constexpr QName QN_XSTREAM_INVALID_XML{NS_XSTREAM, "invalid-xml"};
// Concerns what was sent on the stream before log-in, for example. A refused password is
// QN_SASL_NOT_AUTHORIZED.
inline constexpr QName QN_XSTREAM_NOT_AUTHORIZED{NS_XSTREAM, "not-authorized"};
inline constexpr QName QN_XSTREAM_POLICY_VIOLATION{NS_XSTREAM, "policy-violation"};
inline constexpr QName QN_XSTREAM_REMOTE_CONNECTION_FAILED{NS_XSTREAM, "remote-connection-failed"};
inline constexpr QName QN_XSTREAM_RESOURCE_CONSTRAINT{NS_XSTREAM, "resource-constraint"};
inline constexpr QName QN_XSTREAM_RESTRICTED_XML{NS_XSTREAM, "restricted-xml"};
// The host to use instead is the text of this element.
inline constexpr QName QN_XSTREAM_SEE_OTHER_HOST{NS_XSTREAM, "see-other-host"};
inline constexpr QName QN_XSTREAM_SYSTEM_SHUTDOWN{NS_XSTREAM, "system-shutdown"};
inline constexpr QName QN_XSTREAM_UNDEFINED_CONDITION{NS_XSTREAM, "undefined-condition"};
inline constexpr QName QN_XSTREAM_UNSUPPORTED_ENCODING{NS_XSTREAM, "unsupported-encoding"};
inline constexpr QName QN_XSTREAM_UNSUPPORTED_STANZA_TYPE{NS_XSTREAM, "unsupported-stanza-type"};
inline constexpr QName QN_XSTREAM_UNSUPPORTED_VERSION{NS_XSTREAM, "unsupported-version"};
inline constexpr QName QN_XSTREAM_XML_NOT_WELL_FORMED{NS_XSTREAM, "xml-not-well-formed"};
// An optional explanation for people. It stands beside the condition and is not one itself, so a
// search for the condition has to pass over it.
inline constexpr QName QN_XSTREAM_TEXT{NS_XSTREAM, "text"};

// The log-in.

inline constexpr QName QN_TLS_STARTTLS{NS_TLS, "starttls"};
// A child of starttls in the features: the server will not go on without TLS.
inline constexpr QName QN_TLS_REQUIRED{NS_TLS, "required"};
// The TLS handshake begins right after this element, on the same connection, and a new stream
// header follows it.
inline constexpr QName QN_TLS_PROCEED{NS_TLS, "proceed"};
// Shares its local name with QN_SASL_FAILURE; the namespace tells which step of the log-in has
// failed.
inline constexpr QName QN_TLS_FAILURE{NS_TLS, "failure"};
inline constexpr QName QN_SASL_MECHANISMS{NS_SASL, "mechanisms"};
// One entry in the server's list, with the mechanism's name as its text. In the client's choice
// the name is an attribute, QN_MECHANISM.
inline constexpr QName QN_SASL_MECHANISM{NS_SASL, "mechanism"};
// Starts the exchange, and may carry the first response as base64 text.
inline constexpr QName QN_SASL_AUTH{NS_SASL, "auth"};
// Challenge and response take turns, both with base64 text, until success or failure; some
// mechanisms need no challenge.
inline constexpr QName QN_SASL_CHALLENGE{NS_SASL, "challenge"};
inline constexpr QName QN_SASL_RESPONSE{NS_SASL, "response"};
// What a client sends to give up. The server answers with a failure that holds QN_SASL_ABORTED.
inline constexpr QName QN_SASL_ABORT{NS_SASL, "abort"};
// The log-in is accepted, but the old stream is finished: the client sends a new header before it
// binds a resource.
inline constexpr QName QN_SASL_SUCCESS{NS_SASL, "success"};
inline constexpr QName QN_SASL_FAILURE{NS_SASL, "failure"};
inline constexpr QName QN_SASL_ABORTED{NS_SASL, "aborted"};
inline constexpr QName QN_SASL_INCORRECT_ENCODING{NS_SASL, "incorrect-encoding"};
inline constexpr QName QN_SASL_INVALID_AUTHZID{NS_SASL, "invalid-authzid"};
inline constexpr QName QN_SASL_INVALID_MECHANISM{NS_SASL, "invalid-mechanism"};
inline constexpr QName QN_SASL_MECHANISM_TOO_WEAK{NS_SASL, "mechanism-too-weak"};
inline constexpr QName QN_SASL_NOT_AUTHORIZED{NS_SASL, "not-authorized"};
// The same credentials may work later, so this is no proof that the password is wrong.
inline constexpr QName QN_SASL_TEMPORARY_AUTH_FAILURE{NS_SASL, "temporary-auth-failure"};
inline constexpr QName QN_MISSING_USERNAME{NS_DADEV_AUTH, "missing-username"};
inline constexpr QName QN_BIND_BIND{NS_BIND, "bind"};
// A wish when the client sends it. The server may pick another resource, so the address to go by
// is the one in QN_BIND_JID.
inline constexpr QName QN_BIND_RESOURCE{NS_BIND, "resource"};
inline constexpr QName QN_BIND_JID{NS_BIND, "jid"};
// A step of its own after binding, for servers that list it among their features.
inline constexpr QName QN_SESSION{NS_SESSION, "session"};
// Dialback lets servers check each other's domains: result carries a key to the receiving server,
// and verify asks the domain's own server about that key.
inline constexpr QName QN_DIALBACK_RESULT{NS_DIALBACK, "result"};
inline constexpr QName QN_DIALBACK_VERIFY{NS_DIALBACK, "verify"};

// Stanza error conditions.

inline constexpr QName QN_STANZA_BAD_REQUEST{NS_STANZA, "bad-request"};
// In answer to joining a room, this means that the nickname is taken.
inline constexpr QName QN_STANZA_CONFLICT{NS_STANZA, "conflict"};
inline constexpr QName QN_STANZA_FEATURE_NOT_IMPLEMENTED{NS_STANZA, "feature-not-implemented"};
inline constexpr QName QN_STANZA_FORBIDDEN{NS_STANZA, "forbidden"};
// The address is gone for good, where QN_STANZA_REDIRECT is temporary. Either may give the new
// address as its text.
inline constexpr QName QN_STANZA_GONE{NS_STANZA, "gone"};
inline constexpr QName QN_STANZA_INTERNAL_SERVER_ERROR{NS_STANZA, "internal-server-error"};
inline constexpr QName QN_STANZA_ITEM_NOT_FOUND{NS_STANZA, "item-not-found"};
inline constexpr QName QN_STANZA_JID_MALFORMED{NS_STANZA, "jid-malformed"};
inline constexpr QName QN_STANZA_NOT_ACCEPTABLE{NS_STANZA, "not-acceptable"};
inline constexpr QName QN_STANZA_NOT_ALLOWED{NS_STANZA, "not-allowed"};
inline constexpr QName QN_STANZA_PAYMENT_REQUIRED{NS_STANZA, "payment-required"};
inline constexpr QName QN_STANZA_RECIPIENT_UNAVAILABLE{NS_STANZA, "recipient-unavailable"};
inline constexpr QName QN_STANZA_REDIRECT{NS_STANZA, "redirect"};
inline constexpr QName QN_STANZA_REGISTRATION_REQUIRED{NS_STANZA, "registration-required"};
inline constexpr QName QN_STANZA_REMOTE_SERVER_NOT_FOUND{NS_STANZA, "remote-server-not-found"};
// The remote server is known but could not be reached in time, so a later try may succeed; with
// remote-server-not-found the domain did not lead to a server.
inline constexpr QName QN_STANZA_REMOTE_SERVER_TIMEOUT{NS_STANZA, "remote-server-timeout"};
inline constexpr QName QN_STANZA_RESOURCE_CONSTRAINT{NS_STANZA, "resource-constraint"};
// Also the usual answer to an iq whose payload the receiver does not understand, so it does not
// prove that the receiver is offline.
inline constexpr QName QN_STANZA_SERVICE_UNAVAILABLE{NS_STANZA, "service-unavailable"};
inline constexpr QName QN_STANZA_SUBSCRIPTION_REQUIRED{NS_STANZA, "subscription-required"};
inline constexpr QName QN_STANZA_UNDEFINED_CONDITION{NS_STANZA, "undefined-condition"};
inline constexpr QName QN_STANZA_UNEXPECTED_REQUEST{NS_STANZA, "unexpected-request"};
// Explains the condition beside it, as QN_XSTREAM_TEXT does for streams.
inline constexpr QName QN_STANZA_TEXT{NS_STANZA, "text"};

// Stanzas between a client and its server.

inline constexpr QName QN_MESSAGE{NS_CLIENT, "message"};
// A message may hold several bodies that differ in xml:lang.
inline constexpr QName QN_BODY{NS_CLIENT, "body"};
inline constexpr QName QN_SUBJECT{NS_CLIENT, "subject"};
inline constexpr QName QN_THREAD{NS_CLIENT, "thread"};
// Without a type attribute, this says that the sender is available. The types cover going offline,
// subscriptions, probes and errors.
inline constexpr QName QN_PRESENCE{NS_CLIENT, "presence"};
// Left out when the sender is plainly available; otherwise its text is away, chat, dnd or xa.
inline constexpr QName QN_SHOW{NS_CLIENT, "show"};
inline constexpr QName QN_STATUS{NS_CLIENT, "status"};
// Not the xml:lang attribute, which is QN_XML_LANG.
inline constexpr QName QN_LANG{NS_CLIENT, "lang"};
// An integer from -128 to 127, and 0 when left out. A resource with a negative one gets no
// messages that are addressed to the bare JID.
inline constexpr QName QN_PRIORITY{NS_CLIENT, "priority"};
// A get or a set is answered by one result or error with the same id, which is how replies are
// matched to requests.
inline constexpr QName QN_IQ{NS_CLIENT, "iq"};
// The condition is a child from NS_STANZA, next to an optional QN_STANZA_TEXT.
inline constexpr QName QN_ERROR{NS_CLIENT, "error"};

// Stanzas between servers.

inline constexpr QName QN_SERVER_MESSAGE{NS_SERVER, "message"};
// The names in this group repeat those of the client's stanzas and differ in namespace alone, so a
// lookup with the wrong set finds nothing.
inline constexpr QName QN_SERVER_BODY{NS_SERVER, "body"};
inline constexpr QName QN_SERVER_SUBJECT{NS_SERVER, "subject"};
inline constexpr QName QN_SERVER_THREAD{NS_SERVER, "thread"};
inline constexpr QName QN_SERVER_PRESENCE{NS_SERVER, "presence"};
inline constexpr QName QN_SERVER_SHOW{NS_SERVER, "show"};
inline constexpr QName QN_SERVER_STATUS{NS_SERVER, "status"};
inline constexpr QName QN_SERVER_LANG{NS_SERVER, "lang"};
inline constexpr QName QN_SERVER_PRIORITY{NS_SERVER, "priority"};
inline constexpr QName QN_SERVER_IQ{NS_SERVER, "iq"};
inline constexpr QName QN_SERVER_ERROR{NS_SERVER, "error"};

// Names in no namespace, for attributes.

inline constexpr QName QN_EMPTY{"", ""};
// An attribute without a prefix is in no namespace, even if its element has a default one. The
// "to" of a message in "jabber:client" is therefore QN_TO, with an empty namespace.
inline constexpr QName QN_NAME{"", "name"};
inline constexpr QName QN_TO{"", "to"};
inline constexpr QName QN_FROM{"", "from"};
inline constexpr QName QN_TYPE{"", "type"};
inline constexpr QName QN_ID{"", "id"};
// A number in text form, as on a room's status element or in older stanza errors.
inline constexpr QName QN_CODE{"", "code"};
inline constexpr QName QN_VALUE{"", "value"};
inline constexpr QName QN_ACTION{"", "action"};
inline constexpr QName QN_ORDER{"", "order"};
inline constexpr QName QN_MECHANISM{"", "mechanism"};
// Set to "subscribe" on a roster item while the contact has yet to answer our request.
inline constexpr QName QN_ASK{"", "ask"};
inline constexpr QName QN_JID{"", "jid"};
// Which way presence flows on a roster item: none, to, from or both. The value "remove" deletes
// the item.
inline constexpr QName QN_SUBSCRIPTION{"", "subscription"};
inline constexpr QName QN_TITLE1{"", "title1"};
inline constexpr QName QN_TITLE2{"", "title2"};
inline constexpr QName QN_SOURCE{"", "source"};
inline constexpr QName QN_NODE{"", "node"};
inline constexpr QName QN_CATEGORY{"", "category"};
inline constexpr QName QN_VAR{"", "var"};
inline constexpr QName QN_ENCODING{"", "encoding"};
inline constexpr QName QN_VERSION{"", "version"};
inline constexpr QName QN_IDENTITY{"", "identity"};
inline constexpr QName QN_CONFERENCE{"", "conference"};
// A role lasts for one visit to a room, while an affiliation is kept between visits.
inline constexpr QName QN_ROLE{"", "role"};
inline constexpr QName QN_TITLE{"", "title"};
inline constexpr QName QN_INSTRUCTIONS{"", "instructions"};
inline constexpr QName QN_AFFILIATION{"", "affiliation"};
inline constexpr QName QN_ACTOR{"", "actor"};
inline constexpr QName QN_DESTROY{"", "destroy"};
inline constexpr QName QN_PASSWORD{"", "password"};
inline constexpr QName QN_ITEM{"", "item"};
inline constexpr QName QN_NICK{"", "nick"};
// In entity capabilities, a digest of what the client supports, so that peers can reuse one
// discovery answer for equal digests.
inline constexpr QName QN_VER{"", "ver"};
inline constexpr QName QN_EXT{"", "ext"};
inline constexpr QName QN_STAMP{"", "stamp"};
inline constexpr QName QN_MS{"", "ms"};
// The declaration without a prefix. One with a prefix is named through NS_XMLNS: "xmlns:stream" is
// QN_XMLNS_STREAM.
inline constexpr QName QN_XMLNS{"", "xmlns"};

// XML's own attributes.

inline constexpr QName QN_XMLNS_CLIENT{NS_XMLNS, "client"};
inline constexpr QName QN_XMLNS_SERVER{NS_XMLNS, "server"};
inline constexpr QName QN_XMLNS_STREAM{NS_XMLNS, "stream"};
// Applies to the element and all inside it, until a descendant sets its own.
inline constexpr QName QN_XML_LANG{NS_XML, "lang"};

// Roster and privacy lists.

inline constexpr QName QN_ROSTER_QUERY{NS_ROSTER, "query"};
// Keyed by its jid attribute: a set for a known address replaces that item's name and groups
// rather than adding to them.
inline constexpr QName QN_ROSTER_ITEM{NS_ROSTER, "item"};
// One element for each group, with the group's name as its text. A contact may be in several, or
// in none.
inline constexpr QName QN_ROSTER_GROUP{NS_ROSTER, "group"};
inline constexpr QName QN_PRIVACY_QUERY{NS_PRIVACY, "query"};
// Chooses the list for this session alone, while QN_PRIVACY_DEFAULT chooses the one for the
// account.
inline constexpr QName QN_PRIVACY_ACTIVE{NS_PRIVACY, "active"};
inline constexpr QName QN_PRIVACY_DEFAULT{NS_PRIVACY, "default"};
inline constexpr QName QN_PRIVACY_LIST{NS_PRIVACY, "list"};
// Items are tried by rising order attribute, and the first that matches decides.
inline constexpr QName QN_PRIVACY_ITEM{NS_PRIVACY, "item"};
// This and the next three are children that narrow an item to kinds of stanza. An item with none
// of them covers all kinds.
inline constexpr QName QN_PRIVACY_IQ{NS_PRIVACY, "iq"};
inline constexpr QName QN_PRIVACY_MESSAGE{NS_PRIVACY, "message"};
inline constexpr QName QN_PRIVACY_PRESENCE_IN{NS_PRIVACY, "presence-in"};
inline constexpr QName QN_PRIVACY_PRESENCE_OUT{NS_PRIVACY, "presence-out"};

// vCards and avatars.

inline constexpr QName QN_VCARD{NS_VCARD, "vCard"};
// The full name. XML names are case-sensitive, so the capitals here and in the other card fields
// matter.
inline constexpr QName QN_VCARD_FN{NS_VCARD, "FN"};
inline constexpr QName QN_VCARD_NICKNAME{NS_VCARD, "NICKNAME"};
inline constexpr QName QN_VCARD_PHOTO{NS_VCARD, "PHOTO"};
// The picture as base64, inside QN_VCARD_PHOTO. Line breaks may occur in the text.
inline constexpr QName QN_VCARD_BINVAL{NS_VCARD, "BINVAL"};
inline constexpr QName QN_VCARD_UPDATE_X{NS_VCARD_UPDATE, "x"};
// Its text is the SHA-1 of the picture in hex. An empty element says that there is no picture,
// while a missing one says nothing about it.
inline constexpr QName QN_VCARD_UPDATE_PHOTO{NS_VCARD_UPDATE, "photo"};
inline constexpr QName QN_AVATAR_HASH{NS_AVATAR, "hash"};
inline constexpr QName QN_AVATAR_MODIFIED{NS_AVATAR, "modified"};

// Service discovery.

inline constexpr QName QN_DISCO_INFO_QUERY{NS_DISCO_INFO, "query"};
// Describes what the entity is, through its category, type and name attributes.
inline constexpr QName QN_DISCO_IDENTITY{NS_DISCO_INFO, "identity"};
// The supported feature is in the var attribute, usually as a namespace.
inline constexpr QName QN_DISCO_FEATURE{NS_DISCO_INFO, "feature"};
// Has the same local name as the info query; the namespace alone tells the two requests apart.
inline constexpr QName QN_DISCO_ITEMS_QUERY{NS_DISCO_ITEMS, "query"};
inline constexpr QName QN_DISCO_ITEM{NS_DISCO_ITEMS, "item"};

// Rooms and data forms.

inline constexpr QName QN_MUC_X{NS_MUC, "x"};
inline constexpr QName QN_MUC_USER_REASON{NS_MUC_USER, "reason"};
// Carries an occupant's role and affiliation, and the real JID if the room reveals it.
inline constexpr QName QN_MUC_USER_ITEM{NS_MUC_USER, "item"};
// Its code attribute tells what happened: 110, for instance, marks the presence as the receiver's
// own. One stanza may hold several.
inline constexpr QName QN_MUC_USER_STATUS{NS_MUC_USER, "status"};
// Sent to the room, which passes it on to the person invited; a decline travels back the same way.
inline constexpr QName QN_MUC_USER_INVITE{NS_MUC_USER, "invite"};
inline constexpr QName QN_MUC_USER_DECLINE{NS_MUC_USER, "decline"};
inline constexpr QName QN_MUC_USER_X{NS_MUC_USER, "x"};
inline constexpr QName QN_MUC_OWNER_QUERY{NS_MUC_OWNER, "query"};
inline constexpr QName QN_MUC_OWNER_X{NS_MUC_OWNER, "x"};
inline constexpr QName QN_MUC_ADMIN_REASON{NS_MUC_ADMIN, "reason"};
inline constexpr QName QN_MUC_ADMIN_QUERY{NS_MUC_ADMIN, "query"};
inline constexpr QName QN_MUC_ADMIN_ITEM{NS_MUC_ADMIN, "item"};
inline constexpr QName QN_XDATA_X{NS_XDATA, "x"};
// Identified by its var attribute, not by its place in the form.
inline constexpr QName QN_XDATA_FIELD{NS_XDATA, "field"};
// A field may have several, as when more than one option of a list is chosen.
inline constexpr QName QN_XDATA_VALUE{NS_XDATA, "value"};

// Other extensions.

inline constexpr QName QN_CAPS_C{NS_CAPS, "c"};
// The name that a sender suggests for itself, distinct from the card's NICKNAME and from a
// nickname in a room.
inline constexpr QName QN_NICKNAME{NS_NICK, "nick"};
inline constexpr QName QN_CHATSTATE_ACTIVE{NS_CHATSTATE, "active"};
inline constexpr QName QN_CHATSTATE_COMPOSING{NS_CHATSTATE, "composing"};
// Typing has stopped but the text is not sent; composing follows if it resumes.
inline constexpr QName QN_CHATSTATE_PAUSED{NS_CHATSTATE, "paused"};
inline constexpr QName QN_CHATSTATE_INACTIVE{NS_CHATSTATE, "inactive"};
// The sender has left the conversation, which goes further than inactive.
inline constexpr QName QN_CHATSTATE_GONE{NS_CHATSTATE, "gone"};
inline constexpr QName QN_ATTENTION{NS_ATTENTION, "attention"};
inline constexpr QName QN_DELAY_X{NS_DELAY, "x"};
inline constexpr QName QN_TIMESTAMP_TIME{NS_TIMESTAMP, "time"};

// Plain words.

inline constexpr char STR_XML[] = "xml";
inline constexpr char STR_XMLNS[] = "xmlns";
inline constexpr char STR_VERSION[] = "version";
// The stream version that we speak and ask of the server.
inline constexpr char STR_STREAM_VERSION[] = "1.0";
inline constexpr char STR_ENCODING[] = "encoding";
inline constexpr char STR_CLIENT[] = "client";
inline constexpr char STR_SERVER[] = "server";
inline constexpr char STR_STREAM[] = "stream";
// Serves as an attribute name and as a subscription value. As the latter, "from" means that the
// contact sees our presence, and "to" that we see the contact's.
inline constexpr char STR_FROM[] = "from";
inline constexpr char STR_TO[] = "to";
inline constexpr char STR_BOTH[] = "both";
inline constexpr char STR_REMOVE[] = "remove";
inline constexpr char STR_UNAVAILABLE[] = "unavailable";
inline constexpr char STR_X[] = "x";
inline constexpr char STR_TYPE[] = "type";
inline constexpr char STR_ID[] = "id";
inline constexpr char STR_NAME[] = "name";
inline constexpr char STR_JID[] = "jid";
inline constexpr char STR_SUBSCRIPTION[] = "subscription";
inline constexpr char STR_ASK[] = "ask";
inline constexpr char STR_SHOW_AWAY[] = "away";
inline constexpr char STR_SHOW_CHAT[] = "chat";
inline constexpr char STR_SHOW_DND[] = "dnd";
inline constexpr char STR_SHOW_XA[] = "xa";
// Not a value that show may have on the wire: going offline is a presence of type "unavailable".
inline constexpr char STR_SHOW_OFFLINE[] = "offline";
// These four are presence types: subscribe asks and subscribed grants, unsubscribe gives up and
// unsubscribed refuses or revokes.
inline constexpr char STR_SUBSCRIBE[] = "subscribe";
inline constexpr char STR_SUBSCRIBED[] = "subscribed";
inline constexpr char STR_UNSUBSCRIBE[] = "unsubscribe";
inline constexpr char STR_UNSUBSCRIBED[] = "unsubscribed";
inline constexpr char STR_CONFERENCE[] = "conference";
inline constexpr char STR_TEXT[] = "text";
inline constexpr char STR_ROLE[] = "role";
inline constexpr char STR_FORM[] = "form";
inline constexpr char STR_HIDDEN[] = "hidden";
// The var of the hidden field whose value says what kind of form this is. Upper case is part of
// the name.
inline constexpr char STR_FORM_TYPE[] = "FORM_TYPE";
// The type of a form that is filled in, where "form" is the type of one still to be filled in.
inline constexpr char STR_SUBMIT[] = "submit";
inline constexpr char STR_MODIFY[] = "modify";
// The type of a message for the whole room; a private one to a single occupant is of type "chat".
inline constexpr char STR_GROUPCHAT[] = "groupchat";
inline constexpr char STR_GET[] = "get";
inline constexpr char STR_SET[] = "set";
inline constexpr char STR_RESULT[] = "result";
inline constexpr char STR_ERROR[] = "error";

// Fields of a room's configuration form.

inline constexpr char STR_MUC_ROOMCONFIG_ROOMNAME[] = "muc#roomconfig_roomname";
// These names go into a field's var attribute whole, with the part before the underscore.
inline constexpr char STR_MUC_ROOMCONFIG_ROOMDESC[] = "muc#roomconfig_roomdesc";
inline constexpr char STR_MUC_ROOMCONFIG_ENABLELOGGING[] = "muc#roomconfig_enablelogging";
inline constexpr char STR_MUC_ROOMCONFIG_CHANGESUBJECT[] = "muc#roomconfig_changesubject";
inline constexpr char STR_MUC_ROOMCONFIG_ALLOWINVITES[] = "muc#roomconfig_allowinvites";
inline constexpr char STR_MUC_ROOMCONFIG_MAXUSERS[] = "muc#roomconfig_maxusers";
inline constexpr char STR_MUC_ROOMCONFIG_PUBLICROOM[] = "muc#roomconfig_publicroom";
// The room outlives its last occupant; a temporary one is destroyed when that occupant leaves.
inline constexpr char STR_MUC_ROOMCONFIG_PERSISTENTROOM[] = "muc#roomconfig_persistentroom";
inline constexpr char STR_MUC_ROOMCONFIG_MODERATEDROOM[] = "muc#roomconfig_moderatedroom";
inline constexpr char STR_MUC_ROOMCONFIG_MEMBERSONLY[] = "muc#roomconfig_membersonly";
inline constexpr char STR_MUC_ROOMCONFIG_PASSWORDPROTECTEDROOM[] =
    "muc#roomconfig_passwordprotectedroom";
// The password itself, which goes with the passwordprotectedroom switch.
inline constexpr char STR_MUC_ROOMCONFIG_ROOMSECRET[] = "muc#roomconfig_roomsecret";
// Decides who may see the occupants' real JIDs.
inline constexpr char STR_MUC_ROOMCONFIG_WHOIS[] = "muc#roomconfig_whois";
inline constexpr char STR_MUC_ROOMCONFIG_ROOMADMINS[] = "muc#roomconfig_roomadmins";

}  // namespace xmpp
