#!/usr/bin/python3
# Writes the dBASE tables beside this script with Debian's python3-dbf, a
# writer of its own, as other programs write them; the variations its API
# does not make (a wrong record count, no end mark, lower-case field names)
# are made on its bytes. Run by hand: the tests read the files committed.
import datetime
import os

import dbf

here = os.path.dirname(os.path.abspath(__file__))
os.chdir(here)

# One name per code page a header can name, in the letters of that page.
names = {
    'cp437': 'Barça Ñandú', 'cp850': 'Josep Vilà Ñ', 'cp1252': 'Vilà € ñ', 'cp852': 'Łódź Šibenik',
    'cp866': 'Владимир', 'cp1250': 'Łódź Č', 'cp1251': 'Влад ё', 'cp865': 'Øster å', 'cp860': 'João Ç',
    'cp857': 'İzmir ş',
}
for cp, name in names.items():
    t = dbf.Table('page_%s.dbf' % cp, 'NOM C(20)', dbf_type='db3', codepage=cp)
    t.open(dbf.READ_WRITE)
    t.append((name,))
    t.close()

# A log: a date, a time as a number, texts, a memo beside it (QSOS.DBT), and
# a record deleted.
t = dbf.Table('qsos.dbf', 'C_FECHA D; C_HORA N(4,0); C_INDI C(12); C_NUM_REC N(4,0); C_NOM C(20); C_NOTA M',
              dbf_type='db3', codepage='cp850')
t.open(dbf.READ_WRITE)
t.append((datetime.date(2026, 7, 4), 1405, 'EA3XYZ', 12, 'Josep Vilà', 'primer'))
t.append((datetime.date(2026, 7, 4), 1407, 'F6DEL', 13, 'esborrat', ''))
t.append((datetime.date(2026, 7, 4), 1410, 'I1XYZ', 101, 'Ñandú', 'x' * 600))
t.append((None, None, 'EA5ZZ', None, '', ''))
dbf.delete(t[1])
t.close()

data = open('qsos.dbf', 'rb').read()
count = int.from_bytes(data[4:8], 'little')
header = int.from_bytes(data[8:10], 'little')


def variant(name, b):
    with open(name, 'wb') as f:
        f.write(b)


variant('qsos_noeof.dbf', data.rstrip(b'\x1a'))
variant('qsos_more.dbf', data[:4] + (count + 1).to_bytes(4, 'little') + data[8:])
variant('qsos_fewer.dbf', data[:4] + (count - 1).to_bytes(4, 'little') + data[8:])
lower = bytearray(data)
for at in range(32, header - 1, 32):
    lower[at:at + 11] = bytes(lower[at:at + 11]).lower()
variant('qsos_lower.dbf', bytes(lower))
