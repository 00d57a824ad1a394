#pragma once
// plcburn's command line.

#include <string>
#include <vector>

struct CliOptions {
  std::string port;                // --port PATH: the first one given
  std::vector<std::string> ports;  // every --port, for several at once
  bool all = false;                // --all: every PLC --list-ports finds for the model
  bool json = false;               // --json: events on stdout, one JSON object a line
  std::string transcript;          // --transcript FILE
  std::string image;               // --image FILE: written instead of the built-in image
  bool check = false;              // --check: tell what the PLC is and whether it would update
  std::string expectSha256;        // --expect-sha256 HEX: refuse an image with another digest
  std::string model;               // --model NAME: refuse an image that presets another model
  bool listPorts = false;          // --list-ports
  bool yes = false;                // --yes
  bool help = false;               // --help, -h
  bool version = false;            // --version
  bool quiet = false;              // --quiet, -q
  bool verbose = false;            // --verbose, -v
  std::string error;               // not empty: the command line was not understood
};

CliOptions ParseOptions(int argc, const char* const* argv);

// The --help text, with `program` as the command's name.
std::string UsageText(const char* program);
