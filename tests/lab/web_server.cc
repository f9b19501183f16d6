/*
 * Puts together the text of an nginx configuration from a fixed part and lines for the folder, the
 * port and the certificate, writes it to a new folder and starts nginx there on the port that the
 * base class was given.
 */
#include "tests/lab/web_server.h"

namespace lab {
namespace {

// One process, which then needs no second user. The temporary folders would default to the
// system's.
constexpr char kCommonSettings[] = R"(
daemon off;
master_process off;
user root root;
pid nginx.pid;
events {}
http {
  log_format brief '$request $status #$connection_requests';
  access_log /dev/stdout brief;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  server {
    location / { expires 0; }
    location /fresh/ { expires 1h; rewrite ^/fresh(.*) $1 break; }
    location /chunked/ { ssi on; ssi_types *; rewrite ^/chunked(.*) $1 break; }
    location = /moved { keepalive_timeout 0; return 302 /page; }
)";

}  // namespace

WebServer::WebServer(uint16_t port, const std::optional<Certificate>& certificate) : Server(port) {
  std::string settings = kCommonSettings;
  settings += "root " + root_.string() + ";\n";
  settings += "listen " + std::to_string(port) + (certificate ? " ssl;\n" : ";\n");
  if (certificate) {
    settings += "ssl_certificate " + certificate->file.string() + ";\n";
    settings += "ssl_certificate_key " + certificate->key_file.string() + ";\n";
  }
  const std::filesystem::path folder = NewFolder("nginx");
  // The settings up to here leave the blocks of http and server open, so root, listen and the
  // certificate land inside the server. The two braces close them.
  WriteFile(folder / "nginx.conf", settings + "}}\n");
  // With the new folder as prefix, the relative names in the settings, nginx.pid and temp, lie in
  // it too.
  Start({"/usr/sbin/nginx", "-e", "stderr", "-p", folder, "-c", "nginx.conf"});
}

}  // namespace lab
