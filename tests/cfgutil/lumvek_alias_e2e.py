"""lumvek's alias commands end to end, with the INI files read back by
configparser."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cfgtest import RootCase, read_ini  # noqa: E402

POP = "zqdmdy32.ini"
THREE_POPS = ("[Data Populators]\npopalias.0x00=alpha\npopalias.0x01=beta\npopalias.0x02=gamma\n"
              "[beta]\nimage.pathfilename=/opt/beta.so\n")


class Aliases(RootCase):
    def index(self, file, section):
        return read_ini(self.ini34(file)).get(section, {})

    def test_first_alias_duplicate_and_update(self):
        ini = self.ini34("zqemdy32.ini")
        self.write(ini, "; plug-ins\n[Event Plugin Implementers]\n")
        r = self.lumvek("command=addepialias", "aliasname=gamma", "displayname=Gamma EPI", "startuptype=Automatic",
                        "pathfname=/opt/x/libgamma.so", "msgpathfname=/opt/x/gamma.msg")
        self.assertRc(r, 0)
        self.assertEqual(read_ini(ini), {
            "Event Plugin Implementers": {"epialias.0x00": "gamma"},
            "gamma": {"image.pathfilename": "/opt/x/libgamma.so", "display.name": "Gamma EPI",
                      "startup.type": "automatic", "message.pathfilename": "/opt/x/gamma.msg"}})
        self.assertEqual(list(read_ini(ini)["gamma"]),
                         ["image.pathfilename", "display.name", "startup.type", "message.pathfilename"])
        r = self.lumvek("command=addepialias", "aliasname=gamma")
        self.assertRc(r, 258 & 0xFF)
        self.assertIn("Error! Duplicate alias name (gamma) found", r.err)
        r = self.lumvek("command=addepialias", "aliasname=gamma", "update=TRUE", "startuptype=manual",
                        "dispatchfn=GammaDispatch")
        self.assertRc(r, 0)
        data = read_ini(ini)
        self.assertEqual(data["Event Plugin Implementers"], {"epialias.0x00": "gamma"})
        self.assertEqual(data["gamma"]["startup.type"], "manual")
        self.assertEqual(data["gamma"]["epiexport.dispatchfn"], "GammaDispatch")
        self.assertRc(self.lumvek("command=addepialias", "aliasname=delta"), 0)
        self.assertEqual(self.index("zqemdy32.ini", "Event Plugin Implementers"),
                         {"epialias.0x00": "gamma", "epialias.0x01": "delta"})
        self.assertRc(self.lumvek("command=addepialias", "aliasname=x", "startuptype=sometimes"), 15)

    def test_loadbefore_second_of_three(self):
        self.write(self.ini34(POP), THREE_POPS)
        r = self.lumvek("command=addpopalias", "aliasname=new", "loadbefore=beta", "dependon=alpha,beta")
        self.assertRc(r, 0)
        self.assertEqual(self.index(POP, "Data Populators"), {
            "popalias.0x00": "alpha", "popalias.0x01": "new", "popalias.0x02": "beta", "popalias.0x03": "gamma"})
        self.assertEqual(read_ini(self.ini34(POP))["new"], {"depend.on.popalias": "alpha,beta"})
        # An alias that is not indexed leaves the new one last.
        self.assertRc(self.lumvek("command=addpopalias", "aliasname=last", "loadbefore=nosuch"), 0)
        self.assertEqual(self.index(POP, "Data Populators")["popalias.0x04"], "last")

    def test_loadbefore_with_update_keeps_every_alias_once(self):
        self.write(self.ini34(POP), THREE_POPS)
        r = self.lumvek("command=addpopalias", "aliasname=gamma", "update=TRUE", "loadbefore=alpha")
        self.assertRc(r, 0)
        self.assertEqual(self.index(POP, "Data Populators"), {
            "popalias.0x00": "gamma", "popalias.0x01": "alpha", "popalias.0x02": "beta"})
        r = self.lumvek("command=addpopalias", "aliasname=alpha", "update=TRUE", "loadbefore=beta")
        self.assertRc(r, 0)
        self.assertEqual(self.index(POP, "Data Populators"), {
            "popalias.0x00": "gamma", "popalias.0x01": "alpha", "popalias.0x02": "beta"})

    def test_failed_shift_puts_values_back(self):
        self.write(self.ini34(POP), THREE_POPS)
        before = self.index(POP, "Data Populators")
        r = self.lumvek("command=addpopalias", "aliasname=gamma", "update=TRUE", "loadbefore=alpha",
                        env={"ZQSUPT_INI_FAIL_KEY": "popalias.0x02"})
        self.assertRc(r, 11)
        self.assertEqual(self.index(POP, "Data Populators"), before)

    def test_remove(self):
        ini = self.ini34("zqsndy32.ini")
        self.write(ini, "[MIB Implementers]\nmpialias.0x00=one\nmpialias.0x01=two\n[one]\ndisplay.name=One\n"
                        "[orphan]\nx=1\n"
                        "[MIB Manager]\nsnmpsets.enabled=TRUE\n")
        self.assertRc(self.lumvek("command=removempialias", "aliasname=one"), 0)
        self.assertRc(self.lumvek("command=removempialias", "aliasname=orphan"), 0)
        self.assertEqual(read_ini(ini), {"MIB Implementers": {"mpialias.0x01": "two"},
                                         "MIB Manager": {"snmpsets.enabled": "TRUE"}})
        r = self.lumvek("command=removempialias", "aliasname=ghost")
        self.assertRc(r, 1)  # 256, whose low byte would read as success
        self.assertIn("Error! There are no entries for alias name (ghost)", r.err)
        r = self.lumvek("command=removeepialias", "aliasname=x")
        self.assertRc(r, 260 & 0xFF)
        self.assertIn("Failed to find INI: zqemdy32.ini", r.err)

    def test_list(self):
        self.write(self.ini34(POP), THREE_POPS + "[lonely]\n")
        r = self.lumvek("command=listpopalias")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "alpha\nbeta\ngamma\n")
        r = self.lumvek("command=listpopalias", "details=TRUE")
        self.assertEqual(r.out, "alpha\nbeta\n...image.pathfilename=/opt/beta.so\ngamma\n")
        r = self.lumvek("command=listpopalias", "details=TRUE", "aliasname=beta")
        self.assertEqual(r.out, "beta\n...image.pathfilename=/opt/beta.so\n")
        r = self.lumvek("command=listpopalias", "aliasname=lonely")
        self.assertRc(r, 0)
        self.assertEqual(r.out, "Attribute section (lonely) exist but no entries\n")
        r = self.lumvek("command=listpopalias", "aliasname=ghost")
        self.assertRc(r, 1)
        self.write(self.ini34(POP), "[Data Populators]\n")
        r = self.lumvek("command=listpopalias")
        self.assertRc(r, 263 & 0xFF)
        self.assertIn("The INI zqdmdy32.ini has no entries", r.err)


if __name__ == "__main__":
    unittest.main()
