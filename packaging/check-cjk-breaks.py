#!/usr/bin/python3
# A line break inside a Chinese paragraph of the metainfo becomes a blank in software centres
# (AppStream joins a paragraph's lines with one): no two CJK characters may be parted by one.
#   check-cjk-breaks.py METAINFO
import re
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
CJK = "\u3000-\u303f\u3400-\u9fff\uff00-\uffef"
PARTED = re.compile(f"[{CJK}]\\s+[{CJK}]")

failures = 0
for element in ET.parse(sys.argv[1]).iter():
    if not element.get(LANG, "").startswith("zh") or not element.text:
        continue
    for match in PARTED.finditer(element.text):
        print(f"FAIL {element.tag} ({element.get(LANG)}): a blank between "
              f"{match.group(0)[0]} and {match.group(0)[-1]}")
        failures += 1
print("PASS" if not failures else f"{failures} blank(s) inside Chinese text")
sys.exit(1 if failures else 0)
