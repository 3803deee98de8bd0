#!/usr/bin/python3
"""python3-pefile's reading of an executable, the oracle of the launcher's executable tests:
the optional-header magic, then one line of hex per distinct IDR_PERIAN RCDATA resource."""
import sys

import pefile

pe = pefile.PE(sys.argv[1])
print(hex(pe.OPTIONAL_HEADER.Magic))
seen = []
types = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE') else []
for t in types:
    if t.id != pefile.RESOURCE_TYPE['RT_RCDATA']:
        continue
    for n in t.directory.entries:
        if n.name is None or str(n.name) != 'IDR_PERIAN':
            continue
        for lang in n.directory.entries:
            d = lang.data.struct
            data = pe.get_data(d.OffsetToData, d.Size)
            if data not in seen:
                seen.append(data)
for data in seen:
    print(data.hex())
