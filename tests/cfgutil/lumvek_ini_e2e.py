"""lumvek's INI commands end to end: prepfileaccess, adddareg, removedareg,
inicopydata, inisetdata, deviceevt and the placeholders."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import BIN, RootCase, read_ini  # noqa: E402


class PrepFileAccess(RootCase):
    def setUp(self):
        super().setUp()
        self.dir = self.path("files")
        os.makedirs(os.path.join(self.dir, "sub"))
        for name in ("a.ini", "b.ini", "c.txt", "d"):
            self.write(os.path.join(self.dir, name), "[S]\nk=v\n")
        os.symlink("a.ini", os.path.join(self.dir, "link.ini"))

    def test_selection_table(self):
        cases = [
            ((), "4 files processed\n"),
            (("fileext=ini",), "2 files processed\n"),
            (("filename=c.txt",), "1 file processed\n"),
            (("filename=c.txt", "fileext=ini"), "3 files processed\n"),
            (("filename=a.ini", "fileext=ini"), "2 files processed\n"),
        ]
        for extra, out in cases:
            for dirpath in (self.dir, self.dir + "/"):
                with self.subTest(extra=extra, dirpath=dirpath):
                    r = self.lumvek("command=prepfileaccess", "dirpath=" + dirpath, *extra)
                    self.assertRc(r, 0)
                    self.assertEqual(r.out, out)

    def test_names_of_255_characters_are_processed(self):
        # A full name of 255 characters is prepared; one more is passed over.
        for length, out in ((255, "1 file processed\n"), (256, "0 files processed\n")):
            with self.subTest(length=length):
                name = self.long_path(length, "long.ini")
                self.write(name, "[S]\nk=v\n")
                r = self.lumvek("command=prepfileaccess", "dirpath=" + os.path.dirname(name))
                self.assertRc(r, 0)
                self.assertEqual(r.out, out)
                os.unlink(name)

    def test_errors(self):
        cases = [
            (("dirpath=",), 15, "Error! dirpath value not specified\n"),
            (("dirpath=" + self.dir, "fileext="), 15, "Error! fileext value not specified\n"),
            (("dirpath=" + self.dir, "filename="), 15, "Error! filename value not specified\n"),
            (("dirpath=" + self.path("none"),), 7, "Error! Directory not found\n"),
        ]
        for args, rc, err in cases:
            with self.subTest(args=args):
                r = self.lumvek("command=prepfileaccess", *args)
                self.assertRc(r, rc)
                self.assertIn(err, r.err)


class DataAccessorRegistry(RootCase):
    def test_add_and_remove(self):
        ini = self.ini34("zqdady32.ini")
        self.write(ini, "; registry\n[NDXRegistry]\nold=hostbase,true\n")
        self.assertRc(self.lumvek("command=adddareg", "prefix=cv", "product=morlet"), 0)
        self.assertRc(self.lumvek("command=adddareg", "prefix=in", "product=34", "enable=FALSE"), 0)
        self.assertEqual(read_ini(ini), {"NDXRegistry": {"old": "hostbase,true", "cv": "morlet,true",
                                                         "in": "corvane,false"}})
        self.assertRc(self.lumvek("command=adddareg", "prefix=cv", "product=nosuch"), 15)
        self.assertRc(self.lumvek("command=adddareg", "prefix=cv", "product=999"), 15)
        # A number past 16 bits names no product, not the one it wraps to (34).
        self.assertRc(self.lumvek("command=adddareg", "prefix=cv", "product=65570"), 15)
        self.assertRc(self.lumvek("command=removedareg", "prefix=cv"), 0)
        self.assertEqual(read_ini(ini), {"NDXRegistry": {"old": "hostbase,true", "in": "corvane,false"}})
        # Nothing to remove: reported by status alone.
        r = self.lumvek("command=removedareg", "prefix=cv")
        self.assertRc(r, 264 & 0xFF)
        self.assertEqual(r.err, "")


class IniCopyAndSet(RootCase):
    SOURCE = "[one]\na=1\nb=2\n[two]\nc=3\n[empty]\n; nothing\n[three]\nd=4\n"

    def test_copy_with_skips(self):
        src, dst = self.path("src.ini"), self.path("dst.ini")
        self.write(src, self.SOURCE)
        self.write(dst, "[keep]\nz=9\n[one]\na=old\n")
        r = self.lumvek("command=inicopydata", f"srcpfname={src}", f"dstpfname={dst}",
                        "skipsections=two,xx", "skipkeys=one.b", "verbose=TRUE")
        self.assertRc(r, 0)
        self.assertEqual(r.out, f"Processing source ({src}) destination ({dst})\nSection.Key (one.b) skipped\n"
                                "Section (two) skipped\nThe section: empty is empty, it will be skipped.\n")
        self.assertEqual(read_ini(dst), {"keep": {"z": "9"}, "one": {"a": "1"}, "three": {"d": "4"}})
        # A skip list of two characters or fewer is ignored, also where a
        # section has that name.
        short, dst2 = self.path("short.ini"), self.path("dst2.ini")
        self.write(short, "[tw]\nx=1\n" + self.SOURCE)
        self.assertRc(self.lumvek("command=inicopydata", f"srcpfname={short}", f"dstpfname={dst2}",
                                  "skipsections=tw"), 0)
        self.assertEqual(set(read_ini(dst2)), {"tw", "one", "two", "three"})

    def test_copy_errors(self):
        r = self.lumvek("command=inicopydata", "srcpfname=" + "x" * 256, "dstpfname=" + self.path("y"))
        self.assertRc(r, 15)
        self.assertIn("exceeds max length of (255)", r.err)
        r = self.lumvek("command=inicopydata", "srcpfname=" + self.path("none.ini"), "dstpfname=" + self.path("d.ini"))
        self.assertRc(r, 260 & 0xFF)
        self.assertIn("status (260)", r.err)
        empty = self.path("e.ini")
        self.write(empty, "; nothing\n")
        r = self.lumvek("command=inicopydata", f"srcpfname={empty}", "dstpfname=" + self.path("d.ini"))
        self.assertRc(r, 0)
        self.assertIn("Warning, there are no sections to process", r.err)

    def test_set_by_product_and_refusals(self):
        ini = self.ini34("app.ini")
        r = self.lumvek("command=inisetdata", "fname=app.ini", "productid=34", "section=S", "key=k", "value=v")
        self.assertRc(r, 0)
        self.assertEqual(read_ini(ini), {"S": {"k": "v"}})
        cases = [
            (("fname=app.ini", "section=S"), 15, "Please specify either pathfname or fname and productid"),
            (("pathfname=" + ini,), 15, "The section parameter is required."),
            (("pathfname=" + ini, "section=S", "key=k"), 15,
             "A value for value parameter is required to set the INI."),
            (("pathfname=" + ini, "section=S", "key=k", "value=w", "overwrite=FALSE"), 15,
             "The key: k under section S exist"),
            (("pathfname=" + ini, "section=S", "key=k", "remove=TRUE", "overwrite=FALSE"), 15,
             "The key: k under section S exist"),
            (("pathfname=" + ini, "section=S", "key=gone", "remove=TRUE"), 264 & 0xFF, ""),
            # a product number past 16 bits is no product, not the one it wraps to (34)
            (("fname=app.ini", "productid=65570", "section=S", "key=k", "value=w"), 7,
             "Failed to get path from product ID(65570)\n"),
        ]
        for args, rc, err in cases:
            with self.subTest(args=args):
                r = self.lumvek("command=inisetdata", *args)
                self.assertRc(r, rc)
                self.assertIn(err, r.err)
                self.assertEqual(read_ini(ini), {"S": {"k": "v"}})


class PathLengths(RootCase):
    """Path and file names of 255 characters are used; one more is refused
    before any file is touched."""

    def test_pathfname(self):
        for length, rc in ((255, 0), (256, 15)):
            with self.subTest(length=length):
                ini = self.long_path(length, "a.ini")
                r = self.lumvek("command=inisetdata", "pathfname=" + ini, "section=S", "key=k", "value=v")
                self.assertRc(r, rc)
                if rc:
                    self.assertEqual(r.err, f"Error! Value ({ini}) exceeds max length of (255)\n")
                    self.assertFalse(os.path.exists(ini))
                else:
                    self.assertEqual(read_ini(ini), {"S": {"k": "v"}})

    def test_fname_in_the_product_folder(self):
        folder = self.path("34")
        for length, rc in ((255, 0), (256, 15)):
            with self.subTest(length=length):
                fname = "f" * (length - len(folder) - len("/ini/"))
                r = self.lumvek("command=inisetdata", "fname=" + fname, "productid=34", "section=S", "key=k",
                                "value=v")
                self.assertRc(r, rc)
                ini = self.ini34(fname)
                if rc:
                    self.assertEqual(r.err, f"Error! Value ({folder}) exceeds max length of (255)\n")
                    self.assertFalse(os.path.exists(ini))
                else:
                    self.assertEqual(read_ini(ini), {"S": {"k": "v"}})

    def test_copy(self):
        src = self.long_path(255, "s.ini")
        self.write(src, "[S]\nk=v\n")
        for length, rc in ((255, 0), (256, 15)):
            with self.subTest(length=length):
                dst = self.long_path(length, "t.ini")
                for args in (("srcpfname=" + src, "dstpfname=" + dst), ("srcpfname=" + dst, "dstpfname=" + src)):
                    r = self.lumvek("command=inicopydata", *args)
                    self.assertRc(r, rc)
                    if rc:
                        self.assertEqual(r.err, f"Error! Value ({dst}) exceeds max length of (255)\n")
                        self.assertFalse(os.path.exists(dst))
                self.assertEqual(read_ini(src), {"S": {"k": "v"}})


class DeviceEvent(RootCase):
    def test_missing_file_is_not_created(self):
        r = self.lumvek("command=deviceevt", "evtdata=added disk")
        self.assertRc(r, 7)
        self.assertFalse(os.path.exists(self.path("34", "log", "deviceadd.evt")))

    def test_concurrent_writers_append_whole_lines(self):
        evt = self.path("34", "log", "deviceadd.evt")
        self.write(evt, "")
        procs = [subprocess.Popen([os.path.join(BIN, "lumvek"), "command=deviceevt", f"evtdata=event {i} " + "x" * 200],
                                  env=self.env) for i in range(8)]
        self.assertEqual([p.wait(timeout=30) for p in procs], [0] * 8)
        lines = self.read(evt).splitlines()
        self.assertEqual(sorted(lines), sorted(f"event {i} " + "x" * 200 for i in range(8)))
        self.assertRc(self.lumvek("command=deviceevt", "evtdata=" + "y" * 255), 15)


class Placeholders(RootCase):
    def test_invalid_parameter_is_named_whole(self):
        r = self.lumvek("command=inisetdata", "section==x")
        self.assertRc(r, 15)
        self.assertEqual(r.out.split("\n", 2)[:2], ["Error! invalid parameter: section==x",
                                                     "lumvek: Corvane management service configuration utility"])
        self.assertIn("\nCOMMAND:\n  inisetdata          Add, modify, or remove INI Data\n", r.out)
        self.assertEqual(r.err, "")

    def test_propdata_returns_1_silently(self):
        for cmd in ("propgetdata", "propsetdata"):
            r = self.lumvek("command=" + cmd, "-?")
            self.assertRc(r, 1)
            self.assertNotIn("COMMAND:", r.out)


if __name__ == "__main__":
    unittest.main()
