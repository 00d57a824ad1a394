/*
 * Turns plcsim's argument list into a PlcsimOptions and supplies its usage text.
 * ParsePlcsimOptions walks the arguments once: a flag sets its field and moves on, every other
 * option consumes the next argument as its value, and "--" hands everything after it over as the
 * command to serve. Checks that need several options at once (--usb paired with a command, a known
 * model, and a model reachable over USB) run only after the walk. The random fault plan is
 * appended after all explicit --fault entries. Any error returns nothing with `error` set, while
 * --help returns at once with whatever was read so far.
 */
#include "sim/plcsim/plcsim_options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "catalogue/catalogue.h"
#include "sim/plc/model_rules.h"

namespace sim {

namespace {

// Base 0 lets strtoul take decimal, hex with 0x, or a leading-zero octal form, so "0x10" gives 16.
// The whole text must be consumed, so "12abc" fails because end stops at 'a'. The value must also
// be at most max. Empty text is refused up front because strtoul would leave end on the
// terminating '\0' and the check below would pass with 0.
bool Number(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, 0);
  return end != nullptr && *end == '\0' && value <= max;
}

// Each catalogue name gets a leading space, so the result can follow "the models are:" directly in
// the error message.
std::string ModelNames() {
  std::string names;
  for (const auto& name : plcList) names += std::string(" ") + name;
  return names;
}

}  // namespace

std::optional<PlcsimOptions> ParsePlcsimOptions(int argc, char** argv, std::string& error) {
  PlcsimOptions o;
  // Clearing the model lets the required-model check after the loop catch a missing --model,
  // whatever default PlcConfig gives.
  o.plc.model.clear();
  // The seed is held back so the drawn plan is appended only after every explicit --fault,
  // wherever --random-faults sits on the line.
  std::optional<uint64_t> randomSeed;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Later arguments and all the checks after the loop are skipped, so the caller must test
    // `help` before trusting the other fields.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    if (arg == "--") {
      // Everything after "--" is taken verbatim, even words that look like options. A bare "--" at
      // the end leaves the command empty.
      o.command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (arg == "--usb") {
      o.usb = true;
      continue;
    }
    if (arg == "--usb-deny-access") {
      o.usbDenyAccess = true;
      continue;
    }
    if (arg == "--exit-after-update") {
      o.exitAfterUpdate = true;
      continue;
    }
    if (arg == "--pace-wire") {
      o.paceWire = true;
      continue;
    }
    if (arg == "--strict-line") {
      o.strictLine = true;
      continue;
    }
    if (arg == "--erase-ack") {
      // --erase-ack works by turning off the silent restart after erase.
      o.plc.silentEraseRestart = false;
      continue;
    }
    if (arg == "--never-restart") {
      o.plc.neverRestarts = true;
      continue;
    }
    // Any option not handled above needs a value. Because of that, an unknown option given last is
    // reported as a missing value rather than as an unknown option.
    if (i + 1 >= argc) {
      error = "missing value after " + arg;
      return std::nullopt;
    }
    // Advancing i means the value is never read again as an option. That holds even when the value
    // itself starts with "--".
    const std::string value = argv[++i];
    unsigned long n = 0;
    // The helper fills the shared `n` and writes the error message itself, so each caller only
    // needs to return nothing when it yields false.
    auto number = [&](unsigned long max) {
      if (Number(value, max, n)) return true;
      error = "bad value for " + arg + ": " + value;
      return false;
    };
    if (arg == "--model") {
      o.plc.model = value;
    } else if (arg == "--id") {
      // The 0xFFFF bound keeps the cast to uint16_t lossless. The same holds for the 0xFF bounds
      // on the byte-sized fields below.
      if (!number(0xFFFF)) return std::nullopt;
      o.plc.firmwareId = static_cast<uint16_t>(n);
    } else if (arg == "--boot-id") {
      if (!number(0xFFFF)) return std::nullopt;
      o.plc.bootloaderId = static_cast<uint16_t>(n);
    } else if (arg == "--d1386") {
      if (!number(0xFFFF)) return std::nullopt;
      o.plc.d1386 = static_cast<uint16_t>(n);
    } else if (arg == "--d1001") {
      if (!number(0xFFFF)) return std::nullopt;
      o.plc.d1001 = static_cast<uint16_t>(n);
    } else if (arg == "--d1148") {
      if (!number(0xFFFF)) return std::nullopt;
      o.plc.d1148 = static_cast<uint16_t>(n);
    } else if (arg == "--fw-version") {
      if (!number(0xFF)) return std::nullopt;
      o.plc.firmwareVersion = static_cast<uint8_t>(n);
    } else if (arg == "--boot-version") {
      // The value is split at the first comma, so "1,0x20" gives A=1 and B=32. A missing comma, or
      // a second comma in the B part, fails.
      const size_t comma = value.find(',');
      unsigned long a = 0;
      unsigned long b = 0;
      if (comma == std::string::npos || !Number(value.substr(0, comma), 0xFF, a) ||
          !Number(value.substr(comma + 1), 0xFF, b)) {
        error = "bad value for --boot-version (A,B): " + value;
        return std::nullopt;
      }
      o.plc.bootVersionA = static_cast<uint8_t>(a);
      o.plc.bootVersionB = static_cast<uint8_t>(b);
    } else if (arg == "--start") {
      if (value == "firmware") {
        o.plc.start = StartState::Firmware;
      } else if (value == "bootloader") {
        o.plc.start = StartState::Bootloader;
      } else if (value == "run") {
        o.plc.start = StartState::RunMode;
      } else {
        error = "bad value for --start: " + value;
        return std::nullopt;
      }
    } else if (arg == "--reply-latency-us") {
      // The bound is 10,000,000 us, that is 10 s.
      if (!number(10000000)) return std::nullopt;
      o.plc.replyLatencyUs = static_cast<uint32_t>(n);
    } else if (arg == "--erase-latency-us") {
      if (!number(10000000)) return std::nullopt;
      o.plc.eraseLatencyUs = static_cast<uint32_t>(n);
    } else if (arg == "--restart-ms") {
      // The bound is 600,000 ms, that is 10 minutes.
      if (!number(600000)) return std::nullopt;
      o.plc.restartDelayMs = static_cast<uint32_t>(n);
    } else if (arg == "--fault") {
      std::string why;
      // ParseFault may explain its refusal in `why`. That explanation is appended only when it is
      // nonempty.
      const auto fault = ParseFault(value, &why);
      if (!fault) {
        error = "bad fault: " + value + (why.empty() ? "" : ": " + why);
        return std::nullopt;
      }
      // Faults accumulate in the order given, so --fault can be repeated.
      o.plc.faults.faults.push_back(*fault);
    } else if (arg == "--random-faults") {
      // ~0ul lets any unsigned long through as the seed.
      if (!number(~0ul)) return std::nullopt;
      randomSeed = n;
    } else if (arg == "--usb-decoys") {
      if (!number(8)) return std::nullopt;
      o.usbDecoys = static_cast<uint32_t>(n);
    } else if (arg == "--usb-others") {
      if (!number(8)) return std::nullopt;
      o.usbOthers = static_cast<uint32_t>(n);
    } else if (arg == "--usb-plcs") {
      // Number accepts 0, so zero is refused here explicitly. This keeps the count between 1 and
      // 8.
      if (!number(8) || n == 0) {
        error = "bad value for --usb-plcs (1 to 8): " + value;
        return std::nullopt;
      }
      o.usbPlcs = static_cast<uint32_t>(n);
    } else if (arg == "--link") {
      // Paths are stored as given and not checked here. Repeating an option keeps the last value.
      o.linkPath = value;
    } else if (arg == "--out") {
      o.outPath = value;
    } else if (arg == "--transcript") {
      o.transcriptPath = value;
    } else if (arg == "--expect") {
      o.expectPath = value;
    } else if (arg == "--timeout") {
      char* end = nullptr;
      // The timeout is parsed as a double, so fractions such as "1.5" work. Trailing text and
      // negative values are refused, and 0 means no timeout.
      o.timeoutSeconds = std::strtod(value.c_str(), &end);
      if (end == nullptr || *end != '\0' || o.timeoutSeconds < 0) {
        error = "bad value for --timeout: " + value;
        return std::nullopt;
      }
    } else {
      // Flag options never reach this branch, because they continue earlier in the loop.
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  // --usb and a command must come together. --usb without anything after "--" fails, and so does a
  // command without --usb.
  if (o.usb != !o.command.empty()) {
    error = o.usb ? "--usb needs the command to serve after --" : "a command needs --usb";
    return std::nullopt;
  }
  if (o.plc.model.empty()) {
    error = "--model is required";
    return std::nullopt;
  }
  // The model name must match a catalogue rule set. Without one, the error lists every name in the
  // catalogue.
  const auto rules = RulesFor(o.plc.model);
  if (!rules) {
    error = "unknown model: " + o.plc.model + "; the models are:" + ModelNames();
    return std::nullopt;
  }
  // This check can only run once the model's rules are known, which is why it sits after the loop.
  if (o.usb && !rules->usb) {
    error = "--usb: " + o.plc.model + " is reached over a COM port";
    return std::nullopt;
  }
  // Without wire pacing the terminal carries both directions at its own speed.
  o.plc.paceOutput = o.paceWire;
  // The drawn plan goes after the explicit faults in the list.
  if (randomSeed) {
    const FaultPlan drawn = RandomFaultPlan(*randomSeed);
    o.plc.faults.faults.insert(o.plc.faults.faults.end(), drawn.faults.begin(), drawn.faults.end());
  }
  return o;
}

// The text is a raw string literal with static storage, so the returned pointer stays valid for
// the whole program and must not be freed.
const char* PlcsimHelp() {
  return R"(Usage: plcsim --model NAME [options]
       plcsim --model NAME --usb [options] -- COMMAND [ARGS...]

A simulated PLC on a pseudo-terminal, in real time. plcsim prints the path of
the terminal the tool opens (the "port") on its first line of standard output,
then plays one PLC of the named catalogue model: its running firmware answers
the first-stage frames, restarts into its bootloader after the erase request,
and the bootloader takes the image in blocks. Closing the terminal and opening
it again is the PLC's unplug and replug (or power-off and -on): the USB models,
PM7-D-V2, PM7-D-V4 and PN7-MOB come up in their bootloader only after that; the
others come up by themselves shortly after the follow-up request.

With --usb the PLC sits behind a mocked USB device (vendor 0b7e, product 0001,
bus path 1-1) on a mocked bus (umockdev) instead: plcsim makes the bus, starts
COMMAND as its child with libumockdev-preload.so.0 in LD_PRELOAD, so that the
child's libusb sees the bus, and serves the PLC until the child ends. The tool's
release of the device (its close) is the unplug, and the device comes back at
a new address shortly after: the replug. A pulled cable (--fault kind=pull)
unplugs the device for good. Standard input and output are the child's.
  --usb                 serve COMMAND over the mocked USB bus
  --usb-plcs N          N PLCs (default 1, at most 8), each with the settings
                        and faults below, serials SIM<model>, SIM<model>-2, ...;
                        --out FILE and --transcript FILE then give each PLC
                        FILE.<bus path>, and the exit status is 0 only when
                        every one holds a complete image (equal to --expect)
  --usb-decoys N        first plug N silent devices with the PLC's ids (bus
                        paths 1-1 ...)
  --usb-others N        then N devices that are not the PLC: 0b7e:0002 (the
                        vendor's other product) and 1209:0001 by turns; one
                        that the tool opens makes the exit status 1. The
                        PLCs come after both: the first at 1-(decoys+others+1)
  --usb-deny-access     make the device node unreadable but for root, as on a
                        system without the udev rule

The PLC:
  --model NAME          catalogue model name, exactly (required)
  --id N                identifier the running firmware reports (default: the model's)
  --boot-id N           identifier the bootloader reports (default: the model's
                        bootloader's; bit 15 cleared for COM models)
  --d1386 N, --d1001 N, --d1148 N
                        register values (default 0)
  --fw-version N        version byte the firmware reports (default 0x12)
  --boot-version A,B    the two bytes after ACK in the bootloader's "VERSION"
                        reply (default 0x01,0x20)
  --start STATE         firmware (default), bootloader (an interrupted update),
                        run (RUN mode: the handshake is refused with 0x15, 1)
  --restart-ms N        follow-up to bootloader for the self-restarting models
                        (default 300)
  --reply-latency-us N  request heard to first reply character (default 500)
  --erase-latency-us N  one "ERASE" heard to its ACK (default 20000)
  --erase-ack           PM7-D-V2, PM7-D-V4, PN7-MOB: acknowledge the erase request
                        and wait for the follow-up (default: restart at once,
                        without a reply)
  --never-restart       the running firmware takes the restart request (ACK, and
                        the follow-up) but keeps running: no bootloader answers
  --strict-line         read the terminal's line settings and drop bytes sent at
                        the wrong ones (9600 7E1 before "UPDATE", 115200 8N1 after),
                        as a COM PLC's UART would
  --pace-wire           carry both directions no faster than the line settings in
                        force would (9600 7E1: a character every 1.04 ms, 115200
                        8N1: one every 86.8 us); without it the terminal's own
                        speed, and each reply leaves whole after its latency

Faults (repeatable; numbers may be given in hex as 0x..):
  --fault kind=K[,req=R][,attempt=N][,count=N][,index=N][,b5=N][,b6=N]
          [,id=N][,length=N][,delay=MS][,jitter=MS][,after=N]
      K: noreply lostreply refusal wrongid badlrc lowercase garbage short late
         flasherror pull
      R: probe handshake id d1386 d1001 d1148 version erase followup
         boot-handshake boot-id boot-version boot-erase boot-erase-eot
         boot-update block final-eot any (default any)
      attempt/count: the attempts hit, counted per request from 0 (default 0, 1)
      index: the block number (0 first) or the ERASE number, 0xFFFFFFFF
      for each of them; only with req=block or req=boot-erase
      b5,b6: refusal details (default 2,1); id: the wrong identifier;
      length: characters of a short reply (default all but one);
      delay: extra delay of a late reply in ms (default 3500), for any request:
      the tool reads for 3000 ms, so the reply lands in a later read;
      jitter: each late reply up to this many ms later again, drawn anew;
      after: for pull, the tool's bytes that still get through; then the
      terminal goes away (the tool's reads and writes fail); pull takes
      only after
      A key that the kind does not use (delay without late, index without
      block or boot-erase, ...) is refused.
  The bootloader acknowledges the final EOT whatever blocks it holds, as a
  permissive one does: only --expect tells whether the image is whole.
  --random-faults SEED  add a plan drawn from SEED

Output and end:
  --link PATH           also make PATH a symlink to the terminal
  --out FILE            write the received image (the blocks' data as stored,
                        0x1A fill of a short last block included)
  --transcript FILE     both directions and events, one JSON object a line:
                        {"t_us":N,"dir":"to_plc"|"from_plc","hex":"..."} or
                        {"t_us":N,"event":"..."}
  --expect FILE         the image file the tool sends; the run succeeds only when
                        the PLC holds exactly the bytes the tool must send of it
                        (all of it, or all but the last 4096 bytes for KQ300,
                        KQ200, PM8-PN8, PM8-BUNDLE, HVC-W, KQ100, RW8RV8), followed
                        by nothing but the 0x1A fill of the last block
  --exit-after-update   end once the final EOT is acknowledged and the tool has
                        closed the terminal (or 2 s later)
  --timeout SECONDS     end after this long
  SIGTERM / SIGINT      end
  SIGUSR1               power-cycle the PLC (an unfinished update brings its
                        bootloader up afresh)
  --help, -h            show this text

Exit status: 0 a complete image was received (and equals --expect when given);
1 no complete image, or it differs, or the tool opened a device that is not
the PLC; 2 bad command line; 3 no pseudo-terminal
(or no mocked bus). With --usb: the child's exit status when it is not 0
(128 + the signal when a signal ended it), else as above.
)";
}

}  // namespace sim
