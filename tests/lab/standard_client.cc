/*
 * Runs a small slixmpp program in a Python process and talks to it in lines over its standard
 * input and output. The constructor starts it and waits for "online"; after that, Do writes
 * commands and LinesUntil reads what the program reports. Once the process has ended, both of them
 * throw instead of waiting.
 */
#include "tests/lab/standard_client.h"

#include "tests/lab/certificates.h"
#include "tests/lab/prosody.h"

namespace lab {
namespace {

// The arguments after the script arrive as sys.argv[1:], in the order the constructor gives them.
// Input is read only once the roster is there, just before "online" is printed. A command is split
// at its first three spaces, so "send none TO good day" keeps "good day" as its body. Output is
// flushed line by line, since Python would otherwise hold it back when writing to a pipe. The end
// of input disconnects the client, and with that the process ends.
constexpr char kScript[] = R"(
import asyncio
import os
import sys

import slixmpp

jid, password, address, port, authority = sys.argv[1:]


def say(*words):
    print(' '.join(words), flush=True)


class Client(slixmpp.ClientXMPP):
    def __init__(self):
        super().__init__(jid, password)
        self.ca_certs = authority
        self.add_event_handler('session_start', self.on_start)
        self.add_event_handler('failed_auth', lambda _: self.disconnect())
        self.add_event_handler('message', self.on_message)
        self.add_event_handler('presence', self.on_presence)

    async def on_start(self, _):
        self.send_presence()
        await self.get_roster()
        self.unread = b''
        asyncio.get_event_loop().add_reader(0, self.on_input)
        say('online')

    # Unbuffered, since a buffer could hold lines that the loop is never told of.
    def on_input(self):
        bytes = os.read(0, 65536)
        if not bytes:
            asyncio.get_event_loop().remove_reader(0)
            self.disconnect()
            return
        *lines, self.unread = (self.unread + bytes).split(b'\n')
        for line in lines:
            command, kind, to, body = line.decode().split(' ', 3)
            if command == 'send':
                self.send_message(mto=to, mbody=body, mtype=None if kind == 'none' else kind)

    def on_message(self, message):
        say('message', str(message['from']), message.xml.get('type', 'none'), message['body'])

    def on_presence(self, presence):
        say('presence', str(presence['from']), presence.xml.get('type', 'available'))


client = Client()
client.connect((address, int(port)))
client.process(forever=False)
)";

}  // namespace

StandardClient::StandardClient(const std::string& account, const Server& server)
    : process_({"/usr/bin/python3", "-c", kScript, Prosody::Jid(account),
                Prosody::Password(account), kServerIp, std::to_string(server.port()),
                AuthorityFile().string()}) {
  if (!process_.AwaitLine("online")) throw Error("the standard client did not come online");
}

void StandardClient::Do(const std::string& line) {
  if (!process_.WriteLine(line)) throw Error("the standard client has ended");
}

// Lines read here are used up, so a later call sees only what follows. With "message alice" as
// `last`, any presence lines before that message are returned too, ahead of it.
std::vector<std::string> StandardClient::LinesUntil(const std::string& last) {
  std::vector<std::string> lines;
  // The check for an empty list comes first because back() needs an element.
  while (lines.empty() || !lines.back().starts_with(last)) {
    std::optional<std::string> line = process_.ReadLine();
    if (!line) throw Error("the standard client never printed " + last);
    lines.push_back(std::move(*line));
  }
  return lines;
}

}  // namespace lab
