#!/usr/bin/env python3
"""Writes the developer tools' templates into assets/Templates (run from the repository root)."""
import json

def rect(**kw):
    t = {"type": "RectTransform"}
    t.update(kw)
    return t

def stretch(left=0, right=0, top=0, bottom=0):
    return rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-(left + right), -(top + bottom)],
                anchoredPosition=[(left - right) / 2, (bottom - top) / 2])

def image(color, sprite=None, raycast=False, sliced=False):
    p = {"color": color, "raycastTarget": raycast}
    if sprite:
        p["sprite"] = sprite
    if sliced:
        p["type"] = "Sliced"
    return {"type": "Image", "properties": p}

def text(value, size, color="Text", align="Center", font="DejaVuSans", rich=False):
    p = {"text": value, "font": font, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    if rich:
        p["richText"] = True
    return {"type": "Text", "properties": p}

def shadow(alpha=0.3, dy=-2):
    return {"type": "Shadow", "properties": {"effectColor": "Black@%g" % alpha, "effectDistance": [0, dy]}}

BUTTON_COLORS = {"normalColor": [1, 1, 1, 1], "highlightedColor": [1, 1, 1, 1], "pressedColor": [0.82, 0.82, 0.86, 1],
                 "selectedColor": [1, 1, 1, 1], "disabledColor": [0.5, 0.52, 0.6, 0.9], "fadeDuration": 0.08}

def button(target=""):
    return {"type": "Button", "properties": {"targetGraphic": {"$ref": target, "component": "Image"},
                                             "colors": BUTTON_COLORS}}

def ref(path, component=None):
    r = {"$ref": path}
    if component:
        r["component"] = component
    return r

def overlay_canvas(order, reference):
    return [{"type": "Canvas", "properties": {"renderMode": "ScreenSpaceOverlay", "sortingOrder": order}},
            {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                                                    "referenceResolution": reference, "screenMatchMode": "Expand"}},
            {"type": "GraphicRaycaster"}]

def close_button(name, x, y):
    return {"include": "KitCloseButton", "name": name,
            "transform": {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [x, y]}}

# Above the game and its popups, below full-screen ads and the screen lock (30000).
PAD_ORDER = 20000
HOTKEY_ORDER = 20010

hot_key_view = {
    "name": "HotKeyView",
    "transform": rect(),
    "components": overlay_canvas(HOTKEY_ORDER, [720, 1280]) + [
        {"type": "CanvasGroup", "properties": {"alpha": 0}},
        {"type": "HotKeyView", "properties": {
            "canvasGroup": ref("", "CanvasGroup"), "curtain": ref("Curtain"),
            "globalHotkeyText": ref("Curtain/Panel/GlobalText", "Text"),
            "localHotkeyText": ref("Curtain/Panel/LocalText", "Text"),
            "clickArea": ref("Curtain", "Button"), "closeButton": ref("Curtain/Panel/CloseButton", "Button")}}],
    "children": [{
        "name": "Curtain", "transform": stretch(),
        "components": [image("Black@0.7", raycast=True), button("Curtain")],
        "children": [{
            "name": "Panel", "transform": stretch(36, 36, 150, 150),
            "components": [image("Panel", "Kit/Panel", sliced=True), shadow(0.45, -10)],
            "children": [
                {"name": "Title", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[-160, 72],
                                                    anchoredPosition=[0, -64]),
                 "components": [text("Hot keys", 40, font="Comfortaa-Bold"), shadow()]},
                close_button("CloseButton", -56, -56),
                {"name": "GlobalText", "transform": rect(anchorMin=[0, 0.5], anchorMax=[1, 1], sizeDelta=[-72, -140],
                                                         anchoredPosition=[0, -70]),
                 "components": [text("", 26, align="UpperLeft", rich=True)]},
                {"name": "Divider", "transform": rect(anchorMin=[0, 0.5], anchorMax=[1, 0.5], sizeDelta=[-72, 3]),
                 "components": [image("Caption@0.35")]},
                {"name": "LocalText", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0.5], sizeDelta=[-72, -48],
                                                        anchoredPosition=[0, 0]),
                 "components": [text("", 26, align="UpperLeft", rich=True)]},
                {"name": "Hint", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0], sizeDelta=[-72, 48],
                                                   anchoredPosition=[0, 44]),
                 "components": [text("Tap anywhere to close", 24)]},
            ]}]}],
}

pad = {
    "name": "CheatPadObject",
    "transform": {},
    "components": [
        {"type": "CheatPadObject", "properties": {
            "canvas": ref("Canvas"), "toggleGroup": ref("Canvas/Panel/Tabs", "ToggleGroup"),
            "viewParent": ref("Canvas/Panel/Views", "RectTransform"),
            "canvasScaler": ref("Canvas", "CanvasScaler"),
            "closeButton": ref("Canvas/Panel/Header/CloseButton", "Button")}},
        {"type": "MultiTouchGestureDetector", "properties": {"gestureSecond": 0.5, "gestureTouchCount": 2}},
        {"type": "RightClickGestureDetector", "properties": {"gestureSecond": 0.5}},
        {"type": "PreserveSceneObject"}],
    "children": [{
        "name": "Canvas", "transform": rect(),
        "components": overlay_canvas(PAD_ORDER, [720, 720]),
        "children": [
            {"name": "Curtain", "transform": stretch(), "components": [image("Black@0.6", raycast=True)]},
            {"name": "Panel", "transform": stretch(24, 24, 72, 48),
             "components": [image("Panel", "Kit/Panel", raycast=True, sliced=True), shadow(0.45, -10)],
             "children": [
                 {"name": "Header", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[0, 112],
                                                      anchoredPosition=[0, -56]),
                  "children": [
                      {"name": "Title", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-200, 0]),
                       "components": [text("Developer tools", 38, font="Comfortaa-Bold"), shadow()]},
                      close_button("CloseButton", -60, -56)]},
                 {"name": "Tabs", "transform": rect(anchorMin=[0, 1], anchorMax=[1, 1], sizeDelta=[-48, 84],
                                                    anchoredPosition=[0, -164]),
                  "components": [{"type": "ToggleGroup", "properties": {"allowSwitchOff": False}},
                                 {"type": "HorizontalLayoutGroup", "properties": {
                                     "spacing": 12, "childControlWidth": True, "childControlHeight": True,
                                     "childForceExpandWidth": True, "childForceExpandHeight": True}}]},
                 {"name": "Views", "transform": stretch(24, 24, 228, 24),
                  "components": [image("Sunken", "Kit/Sunken", sliced=True)]},
             ]}]}],
}

tab = {
    "name": "CheatPadTabView",
    "transform": rect(sizeDelta=[200, 84]),
    "components": [
        {"type": "KVRecycler"},
        image("Sunken", "Kit/Pill", raycast=True, sliced=True),
        {"type": "Toggle", "properties": {"isOn": False, "graphic": ref("On", "Image"), "toggleTransition": "None",
                                          "targetGraphic": ref("", "Image")}},
        {"type": "ToggleActivator"},
        {"type": "CheatPadTabView", "properties": {"titleText": ref("Title", "Text"),
                                                   "toggleActivator": ref("", "ToggleActivator"),
                                                   "toggle": ref("", "Toggle")}}],
    "children": [
        # The chosen tab is underlined in teal.
        {"name": "On", "transform": rect(anchorMin=[0, 0], anchorMax=[1, 0], sizeDelta=[-48, 6],
                                         anchoredPosition=[0, 8]),
         "components": [image("Teal", "Kit/Pill", sliced=True)]},
        {"name": "Title", "transform": stretch(12, 12, 0, 4),
         "components": [text("Tab", 28, font="Comfortaa-Bold"), shadow()]}],
}

cheat_button = {
    "name": "CheatPadButton",
    "transform": rect(sizeDelta=[560, 96]),
    "components": [
        {"type": "KVRecycler"},
        image("Text", "Kit/ButtonDark", raycast=True, sliced=True),
        button(),
        {"type": "LayoutElement", "properties": {"preferredHeight": 96, "minHeight": 96}},
        {"type": "CheatPadButton", "properties": {"button": ref("", "Button"), "buttonName": ref("Label", "Text")}}],
    "children": [{"name": "Label", "transform": stretch(24, 24, 6, 14),
                  "components": [text("Cheat", 30, font="Comfortaa-Bold"), shadow()]}],
}

cheat_view = {
    "name": "CheatView",
    "transform": stretch(),
    "components": [{"type": "KVRecycler"},
                   {"type": "CheatView", "properties": {"cheatParent": ref("Content"), "emptyNote": ref("Empty")}}],
    "children": [
        {"name": "Content", "transform": stretch(24, 24, 24, 24),
         "components": [{"type": "VerticalLayoutGroup", "properties": {
             "spacing": 16, "childAlignment": "UpperCenter", "childControlWidth": True, "childControlHeight": False,
             "childForceExpandWidth": True, "childForceExpandHeight": False}}]},
        {"name": "Empty", "transform": rect(sizeDelta=[560, 120]),
         "components": [text("The pages and popups on screen\ndeclare no cheats.", 28, color="Caption")]}],
}

def stub_view(name, title):
    return {
        "name": name,
        "transform": stretch(),
        "components": [{"type": "KVRecycler"}],
        "children": [
            {"name": "Title", "transform": rect(sizeDelta=[560, 64], anchoredPosition=[0, 48]),
             "components": [text(title, 36, font="Comfortaa-Bold"), shadow()]},
            {"name": "Note", "transform": rect(sizeDelta=[560, 56], anchoredPosition=[0, -20]),
             "components": [text("Not in this build yet.", 28, color="Caption")]}],
    }

for template in [hot_key_view, pad, tab, cheat_button, cheat_view, stub_view("SolverView", "Level solver"),
                 stub_view("PlayRecordView", "Play records")]:
    with open("assets/Templates/%s.json" % template["name"], "w") as out:
        json.dump(template, out, indent=1, ensure_ascii=False)
        out.write("\n")
