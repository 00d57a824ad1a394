#!/usr/bin/python3
"""Makes the status panel's font, panel.ttf, from DejaVu Sans Bold.

Run by hand; the build uses the committed panel.ttf and needs nothing of this.
Needs Debian's python3-fonttools and fonts-dejavu-core:

  /usr/bin/python3 resources/fonts/make_panel_font.py \
      /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf resources/fonts/panel.ttf

Keeps printable ASCII, the only characters the panel draws, with the hinting,
and renames the family so that a DejaVu installed on the machine can never be
taken for it (the DejaVu licence also asks that modified fonts carry a new name).
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "PlcBurn Panel"


def main(source, target):
    font = TTFont(source)
    options = subset.Options()
    options.hinting = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    names = font["name"]
    for record in names.names:
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID == 4:
            record.string = FAMILY + " Bold"
        elif record.nameID == 6:
            record.string = FAMILY.replace(" ", "") + "-Bold"
        elif record.nameID == 3:
            record.string = FAMILY + " Bold: subset of DejaVu Sans Bold"
    font.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
