#!/usr/bin/env python3
"""Writes the seeds of the scenario kernel fuzz target into tests/fuzz/corpus/scenario_kernel/:
modules that use the core, variables and message commands (messages, voices, skips, menus),
saved kernel states with threads waiting in them, and the same states as object-stream bodies
(a 32-bit little-endian length, then the UTF-8 XML). Only files named gen_* are replaced."""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "fuzz", "corpus", "scenario_kernel")


def module(code):
    return ('<?xml version="1.0" encoding="UTF-8"?><nglx_script><code>' + code + "</code></nglx_script>").encode()


MODULES = {
    "message": "<msg text='Hello %(1+2)' name='Ann' voices='v1|v2' timeout='200'/><msg_clear/>"
               "<msg_set_face face='f/a'/><msg_clear_face/><msg index='3' text='again' fadeout='100'/>",
    "window": "<msg_window_id id='side'/><msg_show_window show='1' time='50'/><msg_show_window show='0'/>"
              "<msg_window_id/><msg_pause index='2' timeout='100'/><msg_sync timeout='100'/>",
    "voices": "<voice src='a'/><voices src0='b' src1='c' src2='d'/><voice_sync/><voice_sync id='m'/>"
              "<voice_stop fadeout='0'/>",
    "skips": "<disable_skip sys='all' click='message|event' button='all'/><enable_skip button='skip,auto'/>"
             "<keep_skip flags='message'/><scene_skip jump='out'/><msg text='x' async='1'/><label id='out'/>"
             "<scene_skip/>",
    "selector": "<begin_selector result_target='r' timeout='300'/><add_menu_item text='a' jump='A'/>"
                "<add_menu_item text='b' cond='1==1' value='5' msg_index='9'/><end_selector/>"
                "<label id='A'/><trace text='A'/>",
    "control": "<if cond='1'><msg text='in'/></if><while cond='0'><break/></while>"
               "<call label='sub'/><jump file='sub.xmlngl' label='x'/><label id='sub'/><return/>",
    "threads": "<thread><msg text='t'/></thread><wait time='100'/><permit_skip flags='all'/>"
               "<fwait/><dis_interrupt flag='0'/><terminate/>",
}

# A saved state followed by the module its threads stand in: the state reader takes the first
# element, the module reader the "nglx_script" root after it, so the positions of the state
# resolve in the same bytes. The kernel tags its state with its class name, which the document
# reader refuses as a name: the XML seeds use a plain root ("state"), the object-stream bodies
# the class name (the stream reader renames it).
CODE = ("<code><msg text='first'/><begin_selector/><add_menu_item text='a' jump='A'/>"
        "<add_menu_item text='b'/><end_selector/><label id='A'/><msg text='end' async='1'/></code>")
STATES = {
    "waiting_message":
        "<ROOT><threads next_thread_id='3' suspended='0'>"
        "<thread tick='10' status='execute' thread_id='1' suspended='0' name='main' skippable='FFFFFFFF'"
        " frame_timeout='100'><stack ip='0' ctrl='thread' module='main.xmlngl' code_nest='0'/>"
        "<local_storage><msg tick_start='0'/></local_storage></thread>"
        "</threads><message disable_skip='0' show_msg_window='1' face='f' name='N' message='text' selector='0'"
        " sel_timeout='-1'/><variables/><core/></ROOT>",
    "open_menu":
        "<ROOT><threads next_thread_id='-1'>"
        "<thread tick='0' status='execute' thread_id='-1' name='main'>"
        "<stack ip='3' ctrl='thread' module='main.xmlngl' code_nest='0'/>"
        "<local_storage><end_selector tick_start='0' state='start'/></local_storage></thread></threads>"
        "<message selector='1' sel_timeout='100' msg_window_id='side'><selector>"
        "<menu_item text='a' jump='A' value='0' history='0'/><menu_item text='b' value='2147483648' msg_index='-1'/>"
        "</selector></message></ROOT>",
}


def write(name, data):
    with open(os.path.join(OUT, "gen_" + name), "wb") as out:
        out.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.startswith("gen_"):
            os.remove(os.path.join(OUT, old))
    for name, code in MODULES.items():
        write("module_" + name + ".xmlngl", module(code))
    for name, text in STATES.items():
        xml = text.replace("ROOT", "state").encode()
        write("state_" + name + ".xml", xml + ("<nglx_script>" + CODE + "</nglx_script>").encode())
        body = text.replace("ROOT", "SellundraGL::NGLKernel").encode()
        write("body_" + name + ".bin", struct.pack("<I", len(body)) + body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
