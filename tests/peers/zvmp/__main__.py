"""Command line of the simulated controller.

  python3 -m zvmp [--journal FILE] zpcp --caps N [options]
      serves one ZPCP set-up, then echoes what the client sends.

The first line on standard output names the ports, e.g. "zpcp=40123"."""

import argparse
import sys

from . import zpcp_mode


def main(argv):
    parser = argparse.ArgumentParser(prog="zvmp")
    parser.add_argument("--journal", help="append JSON events to this file")
    modes = parser.add_subparsers(dest="mode", required=True)
    zpcp_mode.add_arguments(modes.add_parser("zpcp", help="one ZPCP set-up, then echo"))
    args = parser.parse_args(argv)
    if args.mode == "zpcp":
        return zpcp_mode.run(args)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
