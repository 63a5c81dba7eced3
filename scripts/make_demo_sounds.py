#!/usr/bin/env python3
"""Synthesizes the shipped demo sounds and writes the banks that name them.

Short effects, two music loops (explore and combat, chosen by the state
"Music"), the menu's loop and the guardian boss's loop as 16-bit mono WAV files under media/ of the bank folder, and the
banks Init.bnk, sfx.bnk and music.bnk. Only the standard library is used; the
output is the same on every run (fixed random seed).

Usage: make_demo_sounds.py [bank folder]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
BANKS = os.path.join("assets", "sounds", "vantorq", "GeneratedSoundBanks", "Windows")


def write_wav(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def envelope(i, n, attack=0.005, release=0.05):
    t = i / RATE
    left = (n - i) / RATE
    return min(1.0, t / attack if attack else 1.0, left / release if release else 1.0)


def chirp(seconds, start, end, volume=0.5):
    n = int(seconds * RATE)
    phase = 0.0
    out = []
    for i in range(n):
        f = start + (end - start) * i / n
        phase += 2 * math.pi * f / RATE
        out.append(volume * math.sin(phase) * envelope(i, n))
    return out


def noise_burst(seconds, decay, volume, rng, tone=0.0):
    n = int(seconds * RATE)
    out = []
    low = 0.0
    for i in range(n):
        # A one-pole low-pass softens the white noise.
        low += 0.25 * (rng.uniform(-1, 1) - low)
        s = low + (math.sin(2 * math.pi * tone * i / RATE) if tone else 0.0)
        out.append(volume * s * math.exp(-i / RATE / decay) * envelope(i, n, 0.002, 0.01))
    return out


def blip(notes, note_seconds, volume=0.4):
    out = []
    for f in notes:
        n = int(note_seconds * RATE)
        out += [volume * (0.7 * math.sin(2 * math.pi * f * i / RATE) +
                          0.3 * math.sin(4 * math.pi * f * i / RATE)) * envelope(i, n, 0.003, 0.03)
                for i in range(n)]
    return out


def music(bpm, bars, chords, lead, bass_volume, seed):
    """A loop of whole bars: a bass note and a soft chord per bar, a plucked lead."""
    rng = random.Random(seed)
    beat = 60.0 / bpm
    bar = 4 * beat
    n = int(bars * bar * RATE)
    out = [0.0] * n
    for b in range(bars):
        root = chords[b % len(chords)]
        start = int(b * bar * RATE)
        length = int(bar * RATE)
        for i in range(length):
            t = i / RATE
            env = envelope(i, length, 0.02, 0.2)
            s = bass_volume * math.sin(2 * math.pi * root / 2 * t)
            for ratio in (1.0, 1.25, 1.5):
                s += 0.06 * math.sin(2 * math.pi * root * ratio * t)
            out[start + i] += s * env
        for step in range(8):
            f = root * rng.choice(lead)
            s0 = start + int(step * beat / 2 * RATE)
            m = int(beat / 2 * RATE)
            for i in range(m):
                if s0 + i < n:
                    out[s0 + i] += 0.12 * math.sin(2 * math.pi * f * i / RATE) * math.exp(-i / RATE / 0.12)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else BANKS
    media = os.path.join(folder, "media")
    os.makedirs(media, exist_ok=True)
    rng = random.Random(1234)
    sounds = {
        "jump": chirp(0.18, 300, 900),
        "land": noise_burst(0.15, 0.04, 0.6, rng, tone=90),
        "hit": noise_burst(0.25, 0.06, 0.8, rng),
        "step_a": noise_burst(0.08, 0.015, 0.5, rng),
        "step_b": noise_burst(0.08, 0.02, 0.45, rng),
        "coin": blip([988, 1319], 0.08),
        "music_explore": music(96, 4, [220.0, 174.61, 196.0, 164.81], [1.0, 1.5, 2.0, 1.25], 0.25, 7),
        "music_combat": music(144, 4, [196.0, 196.0, 233.08, 174.61], [1.0, 1.19, 1.5, 2.0], 0.3, 8),
        # Weapons, drawn last so that the sounds above stay as they were.
        "gunshot": noise_burst(0.2, 0.035, 0.9, rng, tone=160),
        "shotgun": noise_burst(0.45, 0.09, 1.0, rng, tone=70),
        "trigger": noise_burst(0.03, 0.005, 0.3, rng),
        "weapon_switch": blip([660, 880], 0.04, 0.3),
        "dry_click": blip([2200], 0.025, 0.35),
        # Movement, drawn after the weapons for the same reason.
        "dash": chirp(0.16, 1200, 350, 0.35),
        "slide": noise_burst(0.3, 0.12, 0.35, rng),
        "wall_jump": chirp(0.14, 450, 1100),
        # Enemies, drawn after the movement for the same reason.
        "enemy_alert": blip([523, 784, 1047], 0.06, 0.35),
        "enemy_servo": chirp(0.12, 180, 260, 0.25),
        "enemy_charge": chirp(0.3, 120, 420, 0.4),
        "enemy_stun": blip([880, 660, 880, 660], 0.05, 0.3),
        "enemy_beep": blip([1400], 0.05, 0.25),
        # The main menu's calm loop.
        "music_menu": music(72, 4, [146.83, 174.61, 130.81, 164.81], [1.0, 1.5, 1.25, 2.0], 0.2, 9),
        # The guardian's fight: a fast loop for its later phases and its roar.
        "music_boss": music(168, 4, [164.81, 164.81, 196.0, 146.83], [1.0, 1.19, 1.5, 1.78], 0.4, 10),
        "boss_roar": chirp(0.7, 70, 240, 0.7),
    }
    for name, samples in sounds.items():
        write_wav(os.path.join(media, name + ".wav"), samples)

    header = "# Written by scripts/make_demo_sounds.py.\n"
    banks = {
        "Init.bnk": header + """# The buses and the volume parameters that drive them.
bus master volume=Volume_Main
bus effects parent=master volume=Volume_SFX
bus music parent=master volume=Volume_Music
""",
        "sfx.bnk": header + """sound jump media/jump.wav
sound land media/land.wav
sound hit media/hit.wav
sound step_a media/step_a.wav
sound step_b media/step_b.wav
sound coin media/coin.wav

event Play_Jump
  play jump bus=effects volume=0.8 volume_random=0.1 pitch_random=0.05
event Play_Land
  play land bus=effects volume=0.9
event Play_Hit
  play hit bus=effects volume_random=0.1 pitch_random=0.1
event Play_Footstep
  play step_a step_b bus=effects volume=0.6 volume_random=0.1 pitch_random=0.08
event Play_Coin
  play coin bus=effects volume=0.7
# Gems, ammunition, heal orbs and weapons picked up; a chest opening.
event Play_Pickup
  play coin bus=effects volume=0.7 pitch=0.8
event Play_ChestOpen
  play land bus=effects volume=0.9 pitch=0.7

# The weapon holder's events; shots sound by the switch "weapon_type".
sound gunshot media/gunshot.wav
sound shotgun media/shotgun.wav
sound trigger media/trigger.wav
sound weapon_switch media/weapon_switch.wav
sound dry_click media/dry_click.wav

event weapon_switch
  play weapon_switch bus=effects volume=0.6
event weapon_attack_start
  play trigger bus=effects volume=0.4
event weapon_attack_stop
  play trigger bus=effects volume=0.3 pitch=0.8
event weapon_muzzle_flash
  play gunshot bus=effects volume=0.8 volume_random=0.1 pitch_random=0.06 switch=weapon_type
  when shotgun shotgun
event weapon_out_of_ammo
  play dry_click bus=effects volume=0.7

# The actor's movement posts its events by id: land, jump, double jump,
# wall jump, dash, slide start and slide end.
sound dash media/dash.wav
sound slide media/slide.wav
sound wall_jump media/wall_jump.wav

event 0x42E1F7A9
  play land bus=effects volume=0.9
event 0xB47A5309
  play jump bus=effects volume=0.8 volume_random=0.1 pitch_random=0.05
event 0xB47A530A
  play jump bus=effects volume=0.7 pitch=1.25
event 0x0F788CA6
  play wall_jump bus=effects volume=0.8
event 0x80218C2B
  play dash bus=effects volume=0.8 pitch_random=0.05
event 0x6C526F17
  play slide bus=effects volume=0.6
event 0xE8D3D2FD
  play step_b bus=effects volume=0.5

# The enemies post their events by id: surprise, patrol start, chase start,
# chase resumed, stun, the hades's idle beep and its chase (their jump is the
# actor's jump above, their melee hit the weapon_muzzle_flash event).
sound enemy_alert media/enemy_alert.wav
sound enemy_servo media/enemy_servo.wav
sound enemy_charge media/enemy_charge.wav
sound enemy_stun media/enemy_stun.wav
sound enemy_beep media/enemy_beep.wav

event 0xE39A3060
  play enemy_alert bus=effects volume=0.7
event 0xA68F5B2E
  play enemy_servo bus=effects volume=0.4 pitch_random=0.1
event 0xDC236F58
  play enemy_charge bus=effects volume=0.6 pitch_random=0.05
event 0xFCFC520C
  play enemy_charge bus=effects volume=0.5 pitch=1.2
event 0xD29F7C7E
  play enemy_stun bus=effects volume=0.6
event 0x296572A5
  play enemy_beep bus=effects volume=0.4
event 0xC12A7AB2
  play enemy_charge bus=effects volume=0.6 pitch=1.5
# The merchants, by id: the shop opening and closing, a purchase.
event 0xB3ACB1EE
  play weapon_switch bus=effects volume=0.6 pitch=0.8
event 0x0EEF5714
  play weapon_switch bus=effects volume=0.6 pitch=0.6
event 0xC7AC44F4
  play coin bus=effects volume=0.8 pitch=1.2
# The in-game menu opening; a touch attack's hit; the hercules's charge, dash
# and daze; the odin's flight, its search for a firing place and its turn.
event 0xA53E13A8
  play weapon_switch bus=effects volume=0.5 pitch=1.3
event 0x3767D822
  play hit bus=effects volume=0.8 pitch=0.9
event 0x1BC04741
  play enemy_charge bus=effects volume=0.6 pitch=0.8
event 0x27C3D645
  play dash bus=effects volume=0.7 pitch=0.7
event 0xD5347A41
  play enemy_stun bus=effects volume=0.6 pitch=0.8
event 0xFF7724FA
  play enemy_servo bus=effects volume=0.3 pitch=1.4
event 0x74A568C7
  play enemy_beep bus=effects volume=0.3 pitch=0.8
event 0x6CB8DB9C
  play enemy_servo bus=effects volume=0.2 pitch=1.8
# Any fighter that takes damage.
event 0x5E376079
  play hit bus=effects volume=0.8 volume_random=0.1 pitch_random=0.1
# The guardian's death (its jump is the actor's jump above; its wake-up is
# in music.bnk, where its fight's loop starts).
event 0xC789ECC1
  play hit bus=effects volume=1.0 pitch=0.4
# The quarrow's wing beats while it moves (stopped when it stops), its cry
# when it dies and its crash when its body is gone.
event 0xB91242B7
  play enemy_servo bus=effects volume=0.3 pitch=0.6 loop
event 0xA0024BA4
  stop 0xB91242B7
event 0x1F3F3836
  play enemy_charge bus=effects volume=0.9 pitch=0.5
event 0x1D0F5583
  play hit bus=effects volume=1.0 pitch=0.3
# The voice boss: its wake-up, its teleports (plain and stealthy), the start
# and end of its heal, its rocket storm, its shield and its orbital lasers
# (its death is the guardian's above).
event 0x5175B603
  play enemy_alert bus=effects volume=0.9 pitch=0.5
event 0x32FE6995
  play enemy_beep bus=effects volume=0.5 pitch=1.8
event 0x1080277E
  play enemy_beep bus=effects volume=0.5 pitch=0.6
event 0xD3FD57DA
  play enemy_charge bus=effects volume=0.5 pitch=1.4
event 0xDEEB59EB
  play enemy_beep bus=effects volume=0.4 pitch=1.2
event 0x7B4BD457
  play enemy_charge bus=effects volume=0.7 pitch=0.7
event 0xE3D2E09F
  play enemy_servo bus=effects volume=0.6 pitch=0.6
event 0x345B533B
  play enemy_charge bus=effects volume=0.7 pitch=2.0
""",
        "music.bnk": header + """# Streamed loops; a change of the state "Music" cross-fades between them.
sound explore media/music_explore.wav stream
sound combat media/music_combat.wav stream

sound menu media/music_menu.wav stream
sound boss media/music_boss.wav stream
sound roar media/boss_roar.wav

event Play_Music
  play explore bus=music volume=0.7 loop state=Music fade=2
  when combat combat
event Stop_Music
  stop Play_Music

# The game names its music by id: the main menu's event and the session's
# event both follow the state group 0xF3E1B942 (menu 0x778C9DFC, session
# 0x3AB133BA), so that setting the state cross-fades; each one stops the
# other, so that only one loop ever plays.
event 0xDE14C7BF
  stop 0x57488108
  stop 0xEF16DB5A
  play bus=music volume=0.7 loop state=0xF3E1B942 fade=2
  when 0x778C9DFC menu
  when 0x3AB133BA explore
event 0x57488108
  stop 0xDE14C7BF
  stop 0xEF16DB5A
  play bus=music volume=0.7 loop state=0xF3E1B942 fade=2
  when 0x3AB133BA explore
  when 0x778C9DFC menu

# The guardian's wake-up: its roar, and its fight's loop in place of the
# session's, following the boss state group 0xDD830EDB: the first phase
# (0x52EC39E7) the combat loop, the later ones (0x52EC39E4, 0x52EC39E5) the
# boss loop, its death (0xEAF84BA7) the calm loop again.
event 0xEF16DB5A
  stop 0x57488108
  stop 0xF0EC34B7
  play roar bus=effects volume=0.9
  play bus=music volume=0.8 loop state=0xDD830EDB fade=1.5
  when 0x52EC39E7 combat
  when 0x52EC39E4 boss
  when 0x52EC39E5 boss
  when 0xEAF84BA7 explore

# The quarrow's wake-up: its roar, and a fight loop in place of the session's
# on the same boss state group: its fight (0xBFA4697E) the boss loop, its
# death the calm loop again, until the guardian's wake-up takes over.
event 0xF0EC34B7
  stop 0x57488108
  play roar bus=effects volume=0.8 pitch=1.3
  play bus=music volume=0.8 loop state=0xDD830EDB fade=1.5
  when 0xBFA4697E boss
  when 0xEAF84BA7 explore
# The league boss's wake-up: its roar; the music stays.
event 0xF9EADE5A
  play roar bus=effects volume=0.8 pitch=0.7
""",
    }
    for name, text in banks.items():
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)


if __name__ == "__main__":
    main()
